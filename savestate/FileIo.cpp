#include "savestate/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "savestate/Failure.h"

namespace savestate {

std::size_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> buffer,
                      const std::string& fileName) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(descriptor, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("read", fileName, errno);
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
    if (n == 0) throw FileFailure("write to", fileName, "the system wrote nothing");
    done += static_cast<std::size_t>(n);
  }
}

void Reserve(int descriptor, std::int64_t offset, std::int64_t length, const std::string& fileName) {
  int error;
  do error = ::posix_fallocate(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length));
  while (error == EINTR);
  if (error != 0) throw FileFailure("make room in", fileName, error);
}

}  // namespace savestate
