// Writing a zip archive again around one entry's new content, through libzip on a copy
// of the archive in memory. libzip copies every other entry's local header and data as
// they are and moves their central directory records to the new offsets.

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "savestate/formats/ZipEntries.h"

namespace savestate {
namespace {

struct SourceRelease {
  void operator()(zip_source_t* source) const { ::zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceRelease>;

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { ::zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

[[noreturn]] void Fail(zip_error_t* error) {
  if (::zip_error_code_zip(error) == ZIP_ER_MEMORY) throw std::bad_alloc();
  throw Unreadable(std::string("that the zip library cannot write again: ") + ::zip_error_strerror(error));
}

// A buffer source that owns a copy of `bytes`: libzip 1.7 frees the buffer it wrote over
// even when it was not given to it.
Source OwnedBuffer(ByteSpan bytes) {
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_error_t error;
  ::zip_error_init(&error);
  zip_source_t* source = ::zip_source_buffer_create(copy, bytes.size(), 1, &error);
  if (!source) {
    std::free(copy);
    Fail(&error);
  }
  return Source(source);
}

Bytes ReadAll(zip_source_t* source) {
  zip_stat_t stat;
  if (::zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || ::zip_source_open(source) != 0)
    Fail(::zip_source_error(source));
  Bytes bytes(stat.size);
  const zip_int64_t read = ::zip_source_read(source, bytes.data(), bytes.size());
  ::zip_source_close(source);
  if (read != static_cast<zip_int64_t>(bytes.size())) Fail(::zip_source_error(source));
  return bytes;
}

}  // namespace

Bytes ReplaceZipEntry(ByteSpan archive, const ZipEntry& entry, ByteSpan content) {
  const Source source = OwnedBuffer(archive);
  zip_error_t error;
  ::zip_error_init(&error);
  ::zip_source_keep(source.get());  // the written archive is read from it after the close
  Archive zip(::zip_open_from_source(source.get(), 0, &error));
  if (!zip) {
    ::zip_source_free(source.get());  // the reference the open would have taken
    Fail(&error);
  }
  zip_source_t* replacement = ::zip_source_buffer(zip.get(), content.data(), content.size(), 0);
  const auto index = static_cast<zip_uint64_t>(entry.index);
  const bool stored = entry.method == ZipStored;
  if (!replacement || ::zip_file_replace(zip.get(), index, replacement, 0) != 0) {
    ::zip_source_free(replacement);
    Fail(::zip_get_error(zip.get()));
  }
  if (::zip_set_file_compression(zip.get(), index, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
      ::zip_file_set_dostime(zip.get(), index, entry.dosTime, entry.dosDate, 0) != 0 || ::zip_close(zip.get()) != 0)
    Fail(::zip_get_error(zip.get()));
  zip.release();  // closed: libzip freed it
  return ReadAll(source.get());
}

}  // namespace savestate
