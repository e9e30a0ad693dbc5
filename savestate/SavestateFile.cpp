#include "savestate/SavestateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "savestate/Failure.h"

namespace savestate {
namespace {

int OpenDescriptor(const char* name, int access) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the check below refuses it.
  constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int descriptor;
  do descriptor = ::open(name, access | flags, 0666);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The type of the file `path` names relative to `at` (with AT_EMPTY_PATH: of `at` itself),
// or 0 when it cannot be asked. Only the type is asked for: asking for the timestamps as well
// (stat, fstat) makes the kernel stamp the next write with a fine-grained time, which costs
// each write of a save an inode update.
mode_t FileType(int at, const char* path, int flags) {
  struct statx status {};
  if (::statx(at, path, flags, STATX_TYPE, &status) != 0 || !(status.stx_mask & STATX_TYPE))
    return 0;
  return status.stx_mode & S_IFMT;
}

Failure NotARegularFile(const std::string& fileName) {
  return FileFailure("open", fileName, "it is not a regular file");
}

}  // namespace

SavestateFile::SavestateFile(const std::string& fileName, OpenMode mode) : fileName_(fileName) {
  // Something that exists and is not a regular file is not opened at all: opening a
  // device can have effects of its own.
  if (mode != OpenMode::ReadWriteAgain) {
    const mode_t type = FileType(AT_FDCWD, fileName.c_str(), 0);
    if (type != 0 && type != S_IFREG) throw NotARegularFile(fileName_);
  }

  descriptor_ = OpenDescriptor(fileName.c_str(), O_RDWR | O_CREAT);
  if (descriptor_ < 0 && mode == OpenMode::ReadWriteOrRead && (errno == EACCES || errno == EROFS))
    descriptor_ = OpenDescriptor(fileName.c_str(), O_RDONLY);
  if (descriptor_ < 0) throw FileFailure("open", fileName_, errno);
  // The name may have been swapped for something else since the check above.
  if (FileType(descriptor_, "", AT_EMPTY_PATH) != S_IFREG) {
    ::close(descriptor_);
    descriptor_ = -1;
    throw NotARegularFile(fileName_);
  }
}

SavestateFile::~SavestateFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t SavestateFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("read", fileName_, errno);
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void SavestateFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("write to", fileName_, errno);
    done += static_cast<std::size_t>(n);
  }
}

void SavestateFile::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && errno != EINTR) throw FileFailure("close", fileName_, errno);
}

}  // namespace savestate
