/*
 * Reads whole entries out of a ZIP held in memory, through libzip. Open builds a libzip source and
 * archive over a private copy of the bytes; Read and Names then query that one archive under the
 * handle's mutex, so calls from several threads take turns.
 */
#include "skin_archive.h"

#include <zip.h>

#include <mutex>

namespace kit::detail {
namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

}  // namespace

struct SkinArchive::Handle {
  // Declared before the archive, so it is destroyed after it.
  std::string bytes;  // the archive reads from this copy for its whole life
  std::unique_ptr<zip_t, ZipCloser> archive;
  mutable std::mutex mutex;  // libzip archives are not safe for concurrent reads
};

SkinArchive::SkinArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
SkinArchive::~SkinArchive() = default;

std::unique_ptr<SkinArchive> SkinArchive::Open(std::string_view zipBytes) {
  if (zipBytes.empty()) return nullptr;
  auto handle = std::make_unique<Handle>();
  handle->bytes.assign(zipBytes);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 keeps libzip from freeing the buffer, which the string owns.
  std::unique_ptr<zip_source_t, ZipSourceFree> source(
      zip_source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &error));
  if (!source) {
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source.get(), ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) return nullptr;  // the source is still ours and freed by its holder
  source.release();              // now owned by the archive
  handle->archive.reset(archive);
  return std::unique_ptr<SkinArchive>(new SkinArchive(std::move(handle)));
}

std::optional<std::string> SkinArchive::Read(const std::string& path) const {
  std::lock_guard lock(handle_->mutex);
  zip_t* archive = handle_->archive.get();
  zip_int64_t index = zip_name_locate(archive, path.c_str(), 0);
  // An exact match wins, so entries that differ only in case stay distinct; ignoring case is the
  // second try.
  if (index < 0) index = zip_name_locate(archive, path.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is checked before it is used to allocate: an entry above 64 MiB (67,108,864 bytes)
  // counts as unreadable.
  if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || stat.size > (64u << 20)) {
    return std::nullopt;
  }
  // Declared after the lock, so the entry is closed while the mutex is still held.
  std::unique_ptr<zip_file_t, ZipFileCloser> file(
      zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  std::string data(static_cast<std::size_t>(stat.size), '\0');
  std::size_t done = 0;
  // One zip_fread may return less than asked. An entry of size 0 skips the loop and gives an empty
  // string, not nullopt.
  while (done < data.size()) {
    zip_int64_t n = zip_fread(file.get(), data.data() + done, data.size() - done);
    // An error, or an end before the stated size, discards the partial data.
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return data;
}

std::vector<std::string> SkinArchive::Names() const {
  std::lock_guard lock(handle_->mutex);
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(handle_->archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(handle_->archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (name) names.emplace_back(name);
  }
  return names;
}

}  // namespace kit::detail
