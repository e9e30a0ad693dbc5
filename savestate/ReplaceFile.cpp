#include "savestate/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "savestate/Failure.h"
#include "savestate/FileIo.h"

namespace savestate {
namespace {

// The file a name finally refers to, through any symbolic links.
std::string Target(const std::string& fileName) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  if (!resolved) throw FileFailure("save", fileName, errno);
  return resolved.get();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// A new file in a folder, removed again unless it has been renamed into place.
class TemporaryFile {
public:
  TemporaryFile(const std::string& folder, const std::string& fileName)
      : path_(folder + ".orvo3-save-XXXXXX"), fileName_(fileName) {
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (descriptor_ < 0) throw FileFailure("create a temporary file for", fileName_, errno);
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes, const FileOwnership& ownership) {
    // A user may not give a file away; the copy is then the user's, as any new file.
    if (::fchown(descriptor_, ownership.user, ownership.group) != 0 && errno != EPERM)
      throw FileFailure("write to", fileName_, errno);
    if (::fchmod(descriptor_, ownership.permissions) != 0) throw FileFailure("write to", fileName_, errno);
    Reserve(descriptor_, 0, static_cast<std::int64_t>(bytes.size()), fileName_);
    WriteFully(descriptor_, 0, bytes, fileName_);
    if (::fsync(descriptor_) != 0) throw FileFailure("write to", fileName_, errno);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && errno != EINTR) throw FileFailure("write to", fileName_, errno);
  }

  void RenameOver(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw FileFailure("replace", fileName_, errno);
    renamed_ = true;
  }

private:
  std::string path_;
  std::string fileName_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

// Makes the rename itself survive a crash. The file is already replaced, so a failure
// here has nothing left to report.
void FlushFolder(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

void ReplaceFile(const std::string& fileName, std::span<const std::uint8_t> bytes, const FileOwnership& ownership) {
  const std::string target = Target(fileName);
  const std::string folder = FolderOf(target);
  TemporaryFile temporary(folder, fileName);
  temporary.Write(bytes, ownership);
  temporary.RenameOver(target);
  FlushFolder(folder);
}

}  // namespace savestate
