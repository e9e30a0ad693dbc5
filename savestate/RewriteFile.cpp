#include "savestate/RewriteFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "savestate/Failure.h"
#include "savestate/NewFile.h"
#include "savestate/WriteOrRestore.h"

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

// A new file cannot be made in the folder: the user may not write it, or it is immutable.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM; }

enum class Replacement { Done, Refused, FileChanged };

// Writes the new file and renames it over the old one; Refused, with nothing changed, when
// the result would not be the same file to its users or the rename is refused.
Replacement Replace(SavestateFile& file, ByteSpan replacement, const std::function<bool()>& stillAsRead) {
  if (file.LinkCount() != 1) return Replacement::Refused;  // the other names would keep the old contents
  const std::string target = Target(file.name());
  const std::string folder = FolderOf(target);
  NewFile fresh(folder, file.name());
  if (const int error = fresh.creationError()) {
    if (FolderRefuses(error)) return Replacement::Refused;
    throw FileFailure("create a new file beside", file.name(), error);
  }
  if (!fresh.TakeOverIdentity(file)) return Replacement::Refused;
  fresh.Reserve(0, static_cast<std::int64_t>(replacement.size()));
  fresh.WriteAt(0, replacement);
  fresh.Sync();
  if (!stillAsRead()) return Replacement::FileChanged;
  if (!fresh.RenameOver(target)) return Replacement::Refused;
  FlushFolder(folder);
  return Replacement::Done;
}

// Writes the new contents over the old ones in the file itself, and back the old ones,
// kept in memory, when anything fails.
bool Overwrite(SavestateFile& file, ByteSpan replacement, const std::function<bool()>& stillAsRead) {
  Bytes old(static_cast<std::size_t>(file.Size()));
  old.resize(file.ReadAt(0, old));
  if (!stillAsRead()) return false;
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
  return true;
}

}  // namespace

std::optional<SaveWay> RewriteFile(SavestateFile& file, ByteSpan replacement,
                                   const std::function<bool()>& stillAsRead) {
  CheckFileSizeLimit(static_cast<std::int64_t>(replacement.size()), file.name());
  switch (Replace(file, replacement, stillAsRead)) {
    case Replacement::Done: return SaveWay::Replaced;
    case Replacement::FileChanged: return std::nullopt;
    case Replacement::Refused: break;
  }
  if (!Overwrite(file, replacement, stillAsRead)) return std::nullopt;
  return SaveWay::Overwritten;
}

}  // namespace savestate
