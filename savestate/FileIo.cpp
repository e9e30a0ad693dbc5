/*
 * Wraps pread, pwrite, posix_fallocate, fsync and getrlimit so that interruptions are retried and
 * errors become file-access Failures. CopyData builds on ReadFully and WriteFully: it walks the
 * data regions of the source with SEEK_DATA and SEEK_HOLE, copies only those, and sets the final
 * length with ftruncate.
 */
#include "savestate/FileIo.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "savestate/Failure.h"

namespace savestate {

std::size_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> buffer,
                      const std::string& fileName) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(descriptor, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    // A signal interrupted the call before any transfer, so it is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("read", fileName, errno);
    // A short file gives a count below buffer.size(); callers must check it.
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void WriteFully(int descriptor, std::int64_t offset, std::span<const std::uint8_t> bytes, const std::string& fileName) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("write to", fileName, errno);
    // Without this check, a write that keeps returning 0 would loop forever.
    if (n == 0) throw FileFailure("write to", fileName, "the system wrote nothing");
    done += static_cast<std::size_t>(n);
  }
}

void Reserve(int descriptor, std::int64_t offset, std::int64_t length, const std::string& fileName) {
  int error;
  // posix_fallocate returns the error number instead of setting errno.
  do error = ::posix_fallocate(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length));
  while (error == EINTR);
  if (error != 0) throw FileFailure("make room in", fileName, error);
}

void FlushFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

void CheckFileSizeLimit(std::int64_t end, const std::string& fileName) {
  rlimit limit{};
  // If the limit cannot be read or is unlimited, there is nothing to check.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Fails here, before any write, with the same EFBIG a write past the limit would report.
  if (static_cast<rlim_t>(end) > limit.rlim_cur) throw FileFailure("write to", fileName, EFBIG);
}

void CopyData(int from, const std::string& fromName, int to, const std::string& toName, std::int64_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (off_t at = 0; at < size;) {
    // Where the next data starts and ends; a file system without holes reports all as data.
    const off_t data = ::lseek(from, at, SEEK_DATA);
    // ENXIO means no data lies at or after at, so only a hole remains before size.
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) throw FileFailure("read", fromName, errno);
    // The hole end is clamped to size so nothing past the requested length is copied. A failed
    // lseek returns -1, which stays below size and is caught next.
    const off_t hole = std::min<off_t>(::lseek(from, data, SEEK_HOLE), size);
    if (hole < 0) throw FileFailure("read", fromName, errno);
    for (at = data; at < hole;) {
      const std::size_t count = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(hole - at));
      const std::size_t got = ReadFully(from, at, std::span(buffer).first(count), fromName);
      // The file was cut meanwhile, so reading stops and the rest stays a hole.
      if (got == 0) break;  // the file was cut meanwhile
      WriteFully(to, at, std::span(buffer).first(got), toName);
      at += static_cast<off_t>(got);
    }
    // Moves past this region even when its read stopped early, so the outer loop makes progress.
    at = std::max(at, hole);
  }
  int result;
  // Sets the length to exactly size, leaving a trailing hole where no data was written.
  do result = ::ftruncate(to, static_cast<off_t>(size));  // a hole at the end
  while (result != 0 && errno == EINTR);
  if (result != 0) throw FileFailure("write to", toName, errno);
}

}  // namespace savestate
