# Install rules and packages of the program.
#
#   cmake --install <build>     the system layout: bin/tarnwick, the desktop entry, the icon in the
#                               hicolor theme and the Debian doc files (component "system")
#   cpack -G DEB                that layout as tarnwick_<version>_<arch>.deb under /usr, with the
#                               library dependencies computed from the binary (dpkg-shlibdeps)
#   cpack -G TGZ                the portable folder (component "portable", not installed by
#                               `cmake --install`): Tarnwick, its icon and a README, runnable
#                               where it is unpacked; renaming Tarnwick sets the channel code
#
# scripts/package builds both into build/package/. The store's address and CA stay build
# settings (STORE_BASE_URL, STORE_CA_FILE); nothing here changes them.
include(GNUInstallDirs)

# Installing and packaging take the program as built: they do not build every target of the tree
# first (tests, benchmarks, tools). Build `tarnwick` before `cmake --install` or cpack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(tarnwick_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(tarnwick_icon_dir ${PROJECT_SOURCE_DIR}/skin/images/Desktop)

# --- system layout ------------------------------------------------------------------------------
install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system)
install(FILES ${tarnwick_packaging_dir}/tarnwick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT system)
foreach(size 48 256)
  install(FILES ${tarnwick_icon_dir}/tarnwick-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarnwick.png COMPONENT system)
endforeach()

# Debian wants the copyright file and a changelog compressed with gzip -9n (no name, no time) in
# the package's doc folder. Made when configuring, so installing needs no build step for it.
set(tarnwick_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarnwick_packaging_dir}/changelog)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${tarnwick_packaging_dir}/changelog
                OUTPUT_FILE ${tarnwick_changelog_gz} RESULT_VARIABLE tarnwick_gzip_result)
if(NOT tarnwick_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip of the package changelog failed: ${tarnwick_gzip_result}")
endif()
install(FILES ${tarnwick_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick COMPONENT system)
install(FILES ${tarnwick_packaging_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick COMPONENT system)

# The manual page, compressed as Debian wants it, and the AppStream description that software
# centres read (its file name is its component id).
set(tarnwick_man_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/tarnwick.1.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarnwick_packaging_dir}/tarnwick.1)
execute_process(COMMAND gzip -9nc ${tarnwick_packaging_dir}/tarnwick.1
                OUTPUT_FILE ${tarnwick_man_gz} RESULT_VARIABLE tarnwick_gzip_result)
if(NOT tarnwick_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed: ${tarnwick_gzip_result}")
endif()
install(FILES ${tarnwick_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system)
install(FILES ${tarnwick_packaging_dir}/tarnwick.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.tarnwick.Tarnwick.metainfo.xml COMPONENT system)

# --- portable folder ----------------------------------------------------------------------------
# EXCLUDE_FROM_ALL keeps it out of a plain `cmake --install`; CPack asks for it by name.
# Installed as a target so that CPack strips it, then given the folder's program name.
install(TARGETS tarnwick RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(CODE [[
  file(RENAME "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/tarnwick" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Tarnwick")
]] COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${tarnwick_icon_dir}/tarnwick-256.png DESTINATION . RENAME tarnwick.png
        COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${tarnwick_packaging_dir}/portable-README.txt DESTINATION . RENAME README.txt
        COMPONENT portable EXCLUDE_FROM_ALL)

# --- CPack --------------------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <support@tarnwick.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Tarnwick download store")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the store's product, takes the order through a payment QR code and
downloads the files that were bought, with pause, resume and an order history.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_PACKAGE_NAME tarnwick)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The xcb platform plugin is loaded at run time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own texts in Chinese (the folder dialog, its messages, the boxes' standard buttons): without
# them those stay English, nothing breaks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The Debian description is the summary as synopsis and CPACK_PACKAGE_DESCRIPTION below it, each
# line indented by CPack; its lines stay under 80 characters.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnwick.example/")

# One install tree per generator: the system layout for the Debian package, the portable folder
# for the archive. The per-generator switch lives in a file CPack reads when it runs.
set(CPACK_TARNWICK_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/TarnwickCPackGenerators.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TARNWICK_BINARY_DIR};Tarnwick;system;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TARNWICK_BINARY_DIR};Tarnwick;portable;/")
  set(CPACK_PACKAGE_FILE_NAME "Tarnwick-${CPACK_PACKAGE_VERSION}-linux-${CPACK_TARNWICK_ARCH}")
endif()
]])
execute_process(COMMAND uname -m OUTPUT_VARIABLE CPACK_TARNWICK_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
include(CPack)
