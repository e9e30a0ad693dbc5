#include "savestate/OpenFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "savestate/Failure.h"

namespace savestate {
namespace {

// What statx tells of `path` relative to `at` (with AT_EMPTY_PATH: of `at` itself), or
// nothing when it cannot be asked. Only what is asked for is fetched: asking for the
// timestamps as well (stat, fstat) makes the kernel stamp the next write with a
// fine-grained time, which costs each write of a save an inode update.
bool Statx(int at, const char* path, int flags, unsigned mask, struct statx& status) {
  status = {};
  return ::statx(at, path, flags, mask, &status) == 0 && (status.stx_mask & mask) == mask;
}

constexpr unsigned VersionMask = STATX_INO | STATX_SIZE | STATX_CTIME;

FileVersion VersionOf(const struct statx& status) {
  return {status.stx_dev_major,  status.stx_dev_minor,         status.stx_ino,
          static_cast<std::int64_t>(status.stx_size), status.stx_ctime.tv_sec, status.stx_ctime.tv_nsec};
}

// Calls `get` with a buffer grown until the answer fits; false when it fails.
template <typename Get>
bool ReadGrowing(Get get, std::vector<char>& buffer) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = get(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grown meanwhile: ask again
  }
}

// Copies every extended attribute of `from` onto `to`: ACLs, security labels and users'
// own attributes. False when one of them cannot be read or set (an attribute only root
// may set); `to` may then hold some.
bool CopyExtendedAttributes(int from, int to) {
  std::vector<char> names;
  if (!ReadGrowing([&](char* list, std::size_t size) { return ::flistxattr(from, list, size); }, names))
    return errno == ENOTSUP;  // a file system without attributes: there is nothing to keep
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
    if (!ReadGrowing([&](char* buffer, std::size_t size) { return ::fgetxattr(from, name, buffer, size); }, value))
      return false;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

}  // namespace

bool VersionOfName(const std::string& path, FileVersion& version) {
  struct statx status;
  if (!Statx(AT_FDCWD, path.c_str(), 0, VersionMask, status)) return false;
  version = VersionOf(status);
  return true;
}

mode_t TypeOfName(const std::string& path) {
  struct statx status;
  return Statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE, status) ? status.stx_mode & S_IFMT : 0;
}

bool NameHasIdentity(const std::string& path, const FileVersion& identity) {
  struct statx named;
  return Statx(AT_FDCWD, path.c_str(), 0, STATX_INO, named) && VersionOf(named).SameFile(identity);
}

OpenFile::OpenFile(const std::string& path, int flags, std::string reportName, mode_t mode)
    : reportName_(std::move(reportName)) {
  do descriptor_ = ::open(path.empty() ? "." : path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) openError_ = errno;
}

OpenFile::~OpenFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      openError_(other.openError_),
      reportName_(std::move(other.reportName_)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    openError_ = other.openError_;
    reportName_ = std::move(other.reportName_);
  }
  return *this;
}

std::size_t OpenFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("read", reportName_, errno);
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void OpenFile::WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileFailure("write to", reportName_, errno);
    if (n == 0) throw FileFailure("write to", reportName_, "the system wrote nothing");
    done += static_cast<std::size_t>(n);
  }
}

void OpenFile::Reserve(std::int64_t offset, std::int64_t length) {
  int error;
  do error = ::posix_fallocate(descriptor_, static_cast<off_t>(offset), static_cast<off_t>(length));
  while (error == EINTR);
  if (error != 0) throw FileFailure("make room in", reportName_, error);
}

void OpenFile::Truncate(std::int64_t size) {
  int result;
  do result = ::ftruncate(descriptor_, static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  if (result != 0) throw FileFailure("write to", reportName_, errno);
}

void OpenFile::Sync() {
  if (::fsync(descriptor_) != 0) throw FileFailure("write to", reportName_, errno);
}

std::int64_t OpenFile::Size() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_SIZE, status)) throw FileFailure("read", reportName_, errno);
  return static_cast<std::int64_t>(status.stx_size);
}

FileOwnership OpenFile::Ownership() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID | STATX_GID, status))
    throw FileFailure("read", reportName_, errno);
  return {static_cast<mode_t>(status.stx_mode & 07777), status.stx_uid, status.stx_gid};
}

unsigned OpenFile::LinkCount() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, STATX_NLINK, status)) throw FileFailure("read", reportName_, errno);
  return status.stx_nlink;
}

mode_t OpenFile::Type() const {
  struct statx status;
  return Statx(descriptor_, "", AT_EMPTY_PATH, STATX_TYPE, status) ? status.stx_mode & S_IFMT : 0;
}

FileVersion OpenFile::Version() const {
  struct statx status;
  if (!Statx(descriptor_, "", AT_EMPTY_PATH, VersionMask, status)) throw FileFailure("read", reportName_, errno);
  return VersionOf(status);
}

bool OpenFile::HasIdentity(const FileVersion& identity) const {
  struct statx mine;
  return Statx(descriptor_, "", AT_EMPTY_PATH, STATX_INO, mine) && VersionOf(mine).SameFile(identity);
}

bool OpenFile::IsNamedBy(const std::string& path) const {
  struct statx mine;
  return Statx(descriptor_, "", AT_EMPTY_PATH, STATX_INO, mine) && NameHasIdentity(path, VersionOf(mine));
}

bool OpenFile::IsKernelFile() const {
  struct statfs system {};
  return ::fstatfs(descriptor_, &system) == 0 &&
         (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC);
}

bool OpenFile::TakeOverIdentity(const OpenFile& from) {
  const FileOwnership ownership = from.Ownership();
  // Only root may give a file away; a file of the saving user and group needs no chown.
  if ((ownership.user != ::geteuid() || ownership.group != ::getegid()) &&
      ::fchown(descriptor_, ownership.user, ownership.group) != 0)
    return false;
  return ::fchmod(descriptor_, ownership.permissions) == 0 &&
         CopyExtendedAttributes(from.descriptor_, descriptor_);
}

void OpenFile::SetPermissions(mode_t permissions) {
  if (::fchmod(descriptor_, permissions) != 0) throw FileFailure("write to", reportName_, errno);
}

void OpenFile::CopyDataFrom(const OpenFile& from, std::int64_t size) {
  std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
  for (off_t at = 0; at < size;) {
    // Where the next data starts and ends; a file system without holes reports all as data.
    const off_t data = ::lseek(from.descriptor_, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) throw FileFailure("read", from.reportName_, errno);
    const off_t hole = std::min<off_t>(::lseek(from.descriptor_, data, SEEK_HOLE), size);
    if (hole < 0) throw FileFailure("read", from.reportName_, errno);
    for (at = data; at < hole;) {
      const std::size_t count = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(hole - at));
      const std::size_t got = from.ReadAt(at, std::span(buffer).first(count));
      if (got == 0) break;  // the file was cut meanwhile
      WriteAt(at, std::span(buffer).first(got));
      at += static_cast<off_t>(got);
    }
    at = std::max(at, hole);
  }
  Truncate(size);  // a hole at the end
}

OpenFile::Lock OpenFile::TryLock() {
  for (;;) {
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
    if (errno == EINTR) continue;
    // No lock support (some network file systems).
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unsupported;
  }
}

int OpenFile::LinkAs(const std::string& path) {
  // The kernel shows an open descriptor under this path, which linkat can follow.
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void OpenFile::Close() {
  const int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0 && errno != EINTR) throw FileFailure("close", reportName_, errno);
}

void FlushFolder(const std::string& folder) {
  OpenFile directory(folder, O_RDONLY | O_DIRECTORY, folder);
  if (!directory.IsOpen()) return;
  try {
    directory.Sync();
  } catch (const Failure&) {
    // the names are in place already
  }
}

void CheckFileSizeLimit(std::int64_t end, const std::string& fileName) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (static_cast<rlim_t>(end) > limit.rlim_cur) throw FileFailure("write to", fileName, EFBIG);
}

}  // namespace savestate
