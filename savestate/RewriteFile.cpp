#include "savestate/RewriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "savestate/Failure.h"
#include "savestate/FileAttributes.h"
#include "savestate/FileIo.h"
#include "savestate/NewFile.h"
#include "savestate/RollBack.h"

namespace savestate {
namespace {

using ByteSpan = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// The file a name finally refers to, through any symbolic links.
std::string Target(const std::string& fileName) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  if (!resolved) throw FileFailure("save", fileName, errno);
  return resolved.get();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Gives the new file what the old one has besides its bytes: owner, group, permission bits
// and extended attributes. False when one of them cannot be given.
bool TakeOverIdentity(const SavestateFile& old, const NewFile& fresh) {
  const FileOwnership ownership = old.Ownership();
  const int descriptor = fresh.descriptor();
  if ((ownership.user != ::geteuid() || ownership.group != ::getegid()) &&
      ::fchown(descriptor, ownership.user, ownership.group) != 0)
    return false;
  return ::fchmod(descriptor, ownership.permissions) == 0 && CopyExtendedAttributes(old.descriptor(), descriptor);
}

// A new file cannot be made in the folder: the user may not write it.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM; }

// Writes the new file and renames it over the old one; false, with nothing changed, when
// the result would not be the same file to its users.
bool Replace(SavestateFile& file, ByteSpan replacement) {
  if (file.LinkCount() != 1) return false;  // the other names would keep the old contents
  const std::string target = Target(file.name());
  const std::string folder = FolderOf(target);
  NewFile fresh(folder, file.name());
  if (const int error = fresh.creationError()) {
    if (FolderRefuses(error)) return false;
    throw FileFailure("create a new file beside", file.name(), error);
  }
  if (!TakeOverIdentity(file, fresh)) return false;
  Reserve(fresh.descriptor(), 0, static_cast<std::int64_t>(replacement.size()), file.name());
  WriteFully(fresh.descriptor(), 0, replacement, file.name());
  fresh.Sync();
  if (!fresh.RenameOver(target)) return false;
  FlushFolder(folder);
  return true;
}

// Writes the new contents over the old ones in the file itself, and back the old ones,
// kept in memory, when a step fails.
void Overwrite(SavestateFile& file, ByteSpan replacement) {
  Bytes old(static_cast<std::size_t>(file.Size()));
  old.resize(file.ReadAt(0, old));
  WriteOrRestore(
      [&] {
        file.Reserve(0, static_cast<std::int64_t>(replacement.size()));
        file.WriteAt(0, replacement);
        file.Truncate(static_cast<std::int64_t>(replacement.size()));
        file.Sync();
      },
      [&] {
        file.WriteAt(0, old);
        file.Truncate(static_cast<std::int64_t>(old.size()));
        file.Sync();
      });
}

}  // namespace

SaveWay RewriteFile(SavestateFile& file, ByteSpan replacement) {
  CheckFileSizeLimit(static_cast<std::int64_t>(replacement.size()), file.name());
  if (Replace(file, replacement)) return SaveWay::Replaced;
  Overwrite(file, replacement);
  return SaveWay::Overwritten;
}

}  // namespace savestate
