#include "savestate/NewFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "savestate/Failure.h"

namespace savestate {
namespace {

constexpr const char* TemporaryPrefix = ".orvo3-save-";

int OpenUnnamed(const std::string& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// The file systems that make no unnamed files say so in one of these ways.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The path under which the kernel shows an open descriptor, for linkat.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

}  // namespace

NewFile::NewFile(const std::string& folder, const std::string& reportName) : folder_(folder), reportName_(reportName) {
  descriptor_ = OpenUnnamed(folder_);
  if (descriptor_ < 0 && NoUnnamedFiles(errno)) {
    path_ = folder_ + TemporaryPrefix + "XXXXXX";
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (descriptor_ < 0) path_.clear();
  }
  if (descriptor_ < 0) creationError_ = errno;
}

NewFile::~NewFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

void NewFile::Sync() {
  if (::fsync(descriptor_) != 0) throw FileFailure("write to", reportName_, errno);
}

bool NewFile::LinkAs(const std::string& path) {
  if (path_.empty()) {
    if (::linkat(AT_FDCWD, DescriptorPath(descriptor_).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      placed_ = true;
      return true;
    }
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    placed_ = true;
    return true;
  }
  if (errno == EEXIST) return false;
  throw FileFailure("name", reportName_, errno);
}

bool NewFile::RenameOver(const std::string& path) {
  // An unnamed file gets a hidden name first: rename cannot take an unnamed one.
  while (path_.empty()) {
    const std::string temporary = TemporaryPath();
    if (::linkat(AT_FDCWD, DescriptorPath(descriptor_).c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
      path_ = temporary;
    else if (errno != EEXIST) throw FileFailure("replace", reportName_, errno);
  }
  if (::rename(path_.c_str(), path.c_str()) != 0) {
    if (errno == EPERM || errno == EACCES) return false;
    throw FileFailure("replace", reportName_, errno);
  }
  placed_ = true;
  return true;
}

std::string NewFile::TemporaryPath() const {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
  std::string path = folder_ + TemporaryPrefix;
  for (int i = 0; i < 6; ++i) path += Letters[letter(random)];
  return path;
}

}  // namespace savestate
