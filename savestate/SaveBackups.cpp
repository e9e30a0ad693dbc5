#include "savestate/SaveBackups.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "savestate/BackupNames.h"
#include "savestate/Failure.h"
#include "savestate/NewFile.h"

namespace savestate {
namespace {

namespace fs = std::filesystem;

constexpr int MaxCounter = 999;  // backups of one name within one second
constexpr const char* SourceRecord = "source-folder";

// Why no backup could be made: the folder it was to go into (empty: no home folder is
// known), the system's reason and its errno value (0: none).
struct NoBackup {
  std::string folder;
  std::string reason;
  int error = 0;
};

NoBackup NoBackupIn(const std::string& folder, int error) { return {folder, std::strerror(error), error}; }

// A failure while writing into `folder` as the reason for no backup.
NoBackup NoBackupIn(const std::string& folder, const Failure& failure) {
  return {folder, failure.reason(), failure.systemError()};
}

// What the player can do about `why`, short of saving without a backup.
std::string Remedy(const NoBackup& why) {
  if (why.folder.empty()) return "Set HOME to your home folder";
  switch (why.error) {
    case ENOSPC:
    case EDQUOT: return "Make room there";
    case EACCES:
    case EPERM:
    case EROFS: return "Make that folder writable";
    default: return {};
  }
}

// "Cannot save "<file>": no backup could be made in "<folder>": <reason>. <remedy>, or press
// Save again to save without a backup."
Failure NoBackupFailure(const std::string& fileName, const NoBackup& why) {
  std::string text = "Cannot save \"" + fileName + "\": no backup could be made";
  text += why.folder.empty() ? ", as no home folder is known" : " in \"" + why.folder + "\": " + why.reason;
  const std::string remedy = Remedy(why);
  text += remedy.empty() ? ". Press Save again to save without a backup."
                         : ". " + remedy + ", or press Save again to save without a backup.";
  return Failure(FailureKind::FileAccess, text);
}

// The absolute path of the savestate, through symbolic links, so that one file is one pool
// and one entry of a run's backups whatever name it was saved by.
std::string RealPath(const std::string& fileName) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  return resolved ? resolved.get() : fs::absolute(fileName).string();
}

// Writes `text` into the new file `name` of the folder `pool`, unless it has one already.
void WriteOnce(const std::string& pool, const std::string& name, const std::string& text) {
  const std::string path = pool + "/" + name;
  std::error_code unknown;  // when the folder may not be searched, the new file fails to be made
  if (fs::exists(path, unknown)) return;
  NewFile record(pool + "/", pool);
  if (const int error = record.creationError()) throw NoBackupIn(pool, error);
  try {
    record.WriteAt(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    record.Sync();
    record.LinkAs(path);  // taken meanwhile: by the same text
  } catch (const Failure& failure) {
    throw NoBackupIn(pool, failure);
  }
}

}  // namespace

void SaveBackups::Keep(const SavestateFile& file, bool partyChanged) {
  const std::string path = RealPath(file.name());
  if (saved_.contains(path) && !partyChanged) return;
  if (file.Size() > 0) {
    try {
      if (folder_.empty()) throw NoBackup{};
      const fs::path savestate(path);
      Copy(file, PoolFor(savestate.parent_path().string()), BackupBase(savestate.filename().string()));
    } catch (const NoBackup& why) {
      // The first save of the file in this run stops and says why; a later one goes on without.
      if (warned_.insert(path).second) throw NoBackupFailure(file.name(), why);
      return;
    }
  }
  saved_.insert(path);
}

std::string SaveBackups::PoolFor(const std::string& source) const {
  const std::string pool = folder_ + "/" + PoolName(source);
  std::error_code error;
  fs::create_directories(pool, error);
  if (error) throw NoBackupIn(pool, error.value());
  WriteOnce(pool, SourceRecord, source + "\n");
  return pool;
}

void SaveBackups::Copy(const SavestateFile& file, const std::string& pool, const std::string& base) const {
  NewFile backup(pool + "/", pool);
  if (const int error = backup.creationError()) throw NoBackupIn(pool, error);
  try {
    backup.SetPermissions(file.Ownership().permissions & 0777);
    backup.CopyDataFrom(file, file.Size());
    backup.Sync();
    const auto now = now_();
    for (int counter = 0;; ++counter) {
      if (counter > MaxCounter) throw FileFailure("name a backup in", pool, "every backup name of this second is taken");
      if (backup.LinkAs(pool + "/" + BackupName(base, now, counter))) break;
    }
  } catch (const Failure& failure) {
    if (failure.fileName() == file.name()) throw;  // the savestate itself could not be read
    throw NoBackupIn(pool, failure);
  }
  FlushFolder(pool);
  PruneBackups(pool, base, KeptPerName);
}

}  // namespace savestate
