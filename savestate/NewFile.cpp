#include "savestate/NewFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "savestate/Failure.h"

namespace savestate {
namespace {

constexpr std::string_view TemporaryPrefix = ".orvo3-save-";

// The file systems that make no unnamed files say so in one of these ways.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// A rename or link refused for a reason that means no file there can be written: writing
// the file in place instead would fail as well, or make things worse.
bool MeansUnwritable(int error) { return error == EROFS || error == EIO || error == ENOMEM; }

// Removes the temporary names in `folder` left by saves that were killed: those whose file
// no living maker holds locked. Where the file system has no locks, none is removed.
void RemoveLeftovers(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(TemporaryPrefix)) continue;
    const std::string path = folder + name;
    OpenFile leftover(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, path);
    if (leftover.IsOpen() && leftover.TryLock() == OpenFile::Lock::Held && leftover.IsNamedBy(path))
      ::unlink(path.c_str());
  }
}

}  // namespace

NewFile::NewFile(const std::string& folder, const std::string& reportName)
    : OpenFile(folder, O_TMPFILE | O_RDWR, reportName, 0600), folder_(folder) {
  RemoveLeftovers(folder_);
  // Unnamed, it is locked before anyone can see it.
  if (IsOpen()) TryLock();
  else if (!NoUnnamedFiles(openError()) || !CreateNamed()) creationError_ = openError();
}

bool NewFile::CreateNamed() {
  for (;;) {
    const std::string path = TemporaryPath();
    static_cast<OpenFile&>(*this) = OpenFile(path, O_RDWR | O_CREAT | O_EXCL, reportName(), 0600);
    if (!IsOpen()) {
      if (openError() == EEXIST) continue;
      return false;
    }
    path_ = path;
    const Lock lock = TryLock();
    // Locked, and not removed as a leftover between its creation and the lock: it is ours.
    if (lock == Lock::Unsupported || (lock == Lock::Held && IsNamedBy(path_))) return true;
    if (lock == Lock::Held) ::unlink(path_.c_str());
    path_.clear();  // a leftover cleaner has it; it removes the name
  }
}

NewFile::~NewFile() {
  if (!placed_ && !path_.empty()) ::unlink(path_.c_str());
}

bool NewFile::LinkAs(const std::string& path) {
  if (path_.empty()) {
    const int error = OpenFile::LinkAs(path);
    if (error == 0) {
      placed_ = true;
      return true;
    }
    errno = error;
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    placed_ = true;
    return true;
  }
  if (errno == EEXIST) return false;
  throw FileFailure("name", reportName(), errno);
}

bool NewFile::RenameOver(const std::string& path) {
  // An unnamed file gets a hidden name first: rename cannot take an unnamed one.
  while (path_.empty()) {
    const std::string temporary = TemporaryPath();
    const int error = OpenFile::LinkAs(temporary);
    if (error == 0) path_ = temporary;
    else if (MeansUnwritable(error)) throw FileFailure("replace", reportName(), error);
    else if (error != EEXIST) return false;
  }
  if (::rename(path_.c_str(), path.c_str()) != 0) {
    if (MeansUnwritable(errno)) throw FileFailure("replace", reportName(), errno);
    return false;
  }
  placed_ = true;
  return true;
}

std::string NewFile::TemporaryPath() const {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
  std::string path = folder_ + std::string(TemporaryPrefix);
  for (int i = 0; i < 6; ++i) path += Letters[letter(random)];
  return path;
}

}  // namespace savestate
