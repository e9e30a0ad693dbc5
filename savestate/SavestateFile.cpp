#include "savestate/SavestateFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "savestate/Failure.h"
#include "savestate/FileIo.h"

namespace savestate {
namespace {

using namespace std::chrono_literals;

// How long a save waits for another program's save of the same file to end: short, as the
// window cannot repaint meanwhile.
constexpr auto LockPatience = 1s;
constexpr auto LockPoll = 10ms;

int OpenDescriptor(const char* name, int access) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the check below refuses it.
  constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int descriptor;
  do descriptor = ::open(name, access | flags, 0666);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The reasons a file that exists may be opened for reading but not for writing:
// permissions, a read-only mount, an immutable or append-only file, a running program.
bool RefusesWriting(int error) { return error == EACCES || error == EROFS || error == EPERM || error == ETXTBSY; }

// What statx tells of `path` relative to `at` (with AT_EMPTY_PATH: of `at` itself), or
// nothing when it cannot be asked. Only what is asked for is fetched: asking for the
// timestamps as well (stat, fstat) makes the kernel stamp the next write with a
// fine-grained time, which costs each write of a save an inode update.
bool Statx(int at, const char* path, int flags, unsigned mask, struct statx& status) {
  status = {};
  return ::statx(at, path, flags, mask, &status) == 0 && (status.stx_mask & mask) == mask;
}

// The type of the file, or 0 when it cannot be asked.
mode_t FileType(int at, const char* path, int flags) {
  struct statx status;
  return Statx(at, path, flags, STATX_TYPE, status) ? status.stx_mode & S_IFMT : 0;
}

Failure NotARegularFile(const std::string& fileName) {
  return FileFailure("open", fileName, "it is not a regular file");
}

// The kernel's own files (proc, sysfs) look regular but reading them can have effects
// (/proc/kmsg consumes the kernel log): never savestates.
bool IsKernelFile(const struct statfs& system) {
  return system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
}

Failure KernelFile(const std::string& fileName) {
  return FileFailure("open", fileName, "it is a file of the kernel, not a savestate");
}

}  // namespace

SavestateFile::SavestateFile(const std::string& fileName, OpenMode mode) : fileName_(fileName) {
  // Something that exists and is not a regular file is not opened at all: opening a
  // device can have effects of its own.
  const mode_t type = FileType(AT_FDCWD, fileName.c_str(), 0);
  if (type != 0 && type != S_IFREG) throw NotARegularFile(fileName_);

  descriptor_ = OpenDescriptor(fileName.c_str(), O_RDWR | O_CREAT);
  if (descriptor_ < 0 && mode == OpenMode::ReadWriteOrRead && RefusesWriting(errno))
    descriptor_ = OpenDescriptor(fileName.c_str(), O_RDONLY);
  if (descriptor_ < 0) throw FileFailure("open", fileName_, errno);
  // The name may have been swapped for something else since the check above.
  CheckRegular();
  // Opening a kernel file has no effect of its own; reading it may.
  struct statfs system {};
  if (::fstatfs(descriptor_, &system) == 0 && IsKernelFile(system)) {
    Close();
    throw KernelFile(fileName_);
  }
}

SavestateFile::SavestateFile(SameFile same) : fileName_(same.open.fileName_) {
  descriptor_ = OpenDescriptor(fileName_.c_str(), O_RDWR);
  if (descriptor_ < 0) throw FileFailure("open", fileName_, errno);
  CheckRegular();
  if (deviceMajor_ != same.open.deviceMajor_ || deviceMinor_ != same.open.deviceMinor_ || inode_ != same.open.inode_) {
    Close();
    throw FileFailure("save", fileName_, "another file took its name during the save");
  }
}

void SavestateFile::CheckRegular() {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, status) || (status.stx_mode & S_IFMT) != S_IFREG) {
    ::close(descriptor_);
    descriptor_ = -1;
    throw NotARegularFile(fileName_);
  }
  deviceMajor_ = status.stx_dev_major;
  deviceMinor_ = status.stx_dev_minor;
  inode_ = status.stx_ino;
}

SavestateFile::~SavestateFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t SavestateFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer) {
  return ReadFully(descriptor_, offset, buffer, fileName_);
}

void SavestateFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  WriteFully(descriptor_, offset, bytes, fileName_);
}

void SavestateFile::Reserve(std::int64_t offset, std::int64_t length) {
  const std::int64_t size = Size();
  try {
    savestate::Reserve(descriptor_, offset, length, fileName_);
  } catch (const Failure&) {
    // A file system may grow the file part of the way before it runs out of space: undo
    // that, or leave it to the report of the failure that matters.
    if (Size() != size && ::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) throw;
    throw;
  }
}

void SavestateFile::Truncate(std::int64_t size) {
  int result;
  do result = ::ftruncate(descriptor_, static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  if (result != 0) throw FileFailure("write to", fileName_, errno);
}

void SavestateFile::Sync() {
  if (::fsync(descriptor_) != 0) throw FileFailure("write to", fileName_, errno);
}

std::int64_t SavestateFile::Size() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_SIZE, status)) throw FileFailure("read", fileName_, errno);
  return static_cast<std::int64_t>(status.stx_size);
}

FileOwnership SavestateFile::Ownership() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID | STATX_GID, status))
    throw FileFailure("read", fileName_, errno);
  return {static_cast<mode_t>(status.stx_mode & 07777), status.stx_uid, status.stx_gid};
}

unsigned SavestateFile::LinkCount() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_NLINK, status)) throw FileFailure("read", fileName_, errno);
  return status.stx_nlink;
}

void SavestateFile::LockForSave() {
  const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // No lock support (some network file systems): saves there cannot take turns.
    if (errno != EWOULDBLOCK) return;
    if (std::chrono::steady_clock::now() >= giveUp)
      throw FileFailure("save", fileName_, "another program is saving it; try again in a moment");
    std::this_thread::sleep_for(LockPoll);
  }
}

bool SavestateFile::IsStillNamed() const {
  struct statx named;
  struct statx open;
  return Statx(AT_FDCWD, fileName_.c_str(), 0, STATX_INO, named) &&
         Statx(descriptor_, "", AT_EMPTY_PATH, STATX_INO, open) && named.stx_ino == open.stx_ino &&
         named.stx_dev_major == open.stx_dev_major && named.stx_dev_minor == open.stx_dev_minor;
}

void SavestateFile::Close() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && errno != EINTR) throw FileFailure("close", fileName_, errno);
}

}  // namespace savestate
