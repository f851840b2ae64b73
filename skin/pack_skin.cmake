# Packs the skin into one ZIP: the layout files at the archive's root, the pictures under
# Common/ and Images/. Run by the build as
#   cmake -DLAYOUT_DIR=... -DIMAGE_DIR=... -DSTAGE_DIR=... -DZIP=... -P pack_skin.cmake
# The entries are sorted and carry a fixed time stamp, so the same skin always gives the same bytes.
foreach(var LAYOUT_DIR IMAGE_DIR STAGE_DIR ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "pack_skin.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}")
file(GLOB layouts RELATIVE "${LAYOUT_DIR}" "${LAYOUT_DIR}/*.xml")
file(GLOB_RECURSE images RELATIVE "${IMAGE_DIR}" "${IMAGE_DIR}/Common/*" "${IMAGE_DIR}/Images/*")
if(NOT layouts OR NOT images)
  message(FATAL_ERROR "the skin has no layouts or no pictures")
endif()
foreach(f ${layouts})
  file(COPY_FILE "${LAYOUT_DIR}/${f}" "${STAGE_DIR}/${f}")
endforeach()
foreach(f ${images})
  get_filename_component(dir "${STAGE_DIR}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${IMAGE_DIR}/${f}" "${STAGE_DIR}/${f}")
endforeach()

set(entries ${layouts} ${images})
list(SORT entries)
file(REMOVE "${ZIP}.part")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}.part" --format=zip "--mtime=2024-01-01 00:00:00 UTC" -- ${entries}
  WORKING_DIRECTORY "${STAGE_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${ZIP}.part")
  message(FATAL_ERROR "packing the skin failed: ${result}")
endif()
file(RENAME "${ZIP}.part" "${ZIP}")
