#include "savestate/SaveBackups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "savestate/BackupNames.h"
#include "savestate/Failure.h"
#include "savestate/NewFile.h"
#include "savestate/PartyFingerprint.h"

namespace savestate {
namespace {

namespace fs = std::filesystem;

constexpr int MaxCounter = 999;  // backups of one name within one second
constexpr std::size_t PoolNameMax = 64;
constexpr const char* SourceRecord = "source-folder";

// The save of `fileName` refused: "Cannot save "…": no backup could be made, <detail>."
Failure BackupFailure(const std::string& fileName, const std::string& detail) {
  return FileFailure("save", fileName, "no backup could be made, " + detail);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The absolute path of the savestate, through symbolic links, so that one file is one pool
// and one entry of a run's backups whatever name it was saved by.
std::string AbsolutePath(const std::string& fileName) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fileName.c_str(), nullptr), &std::free);
  return resolved ? resolved.get() : fs::absolute(fileName).string();
}

std::string Hex(std::uint64_t value) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = Digits[value & 0xF];
  return text;
}

// "<name of the folder>-<hash of its path>": readable, and one per folder.
std::string PoolName(const fs::path& source) {
  const std::string path = source.string();
  const std::string name = source.filename().string().substr(0, PoolNameMax);
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
  return (name.empty() ? "root" : BackupBase(name).substr(0, PoolNameMax)) + "-" + Hex(FingerprintOf(bytes));
}

// Writes `text` into the new file `name` of `folder`, unless it has one already.
void WriteOnce(const std::string& folder, const std::string& name, const std::string& text,
               const std::string& fileName) {
  if (fs::exists(folder + name)) return;
  NewFile record(folder, fileName);
  if (const int error = record.creationError())
    throw BackupFailure(fileName, Quoted(folder) + ": " + std::strerror(error));
  record.WriteAt(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  record.Sync();
  record.LinkAs(folder + name);  // taken meanwhile: by the same text
}

}  // namespace

void SaveBackups::Keep(const SavestateFile& file, bool partyChanged) {
  const std::string path = AbsolutePath(file.name());
  if (saved_.contains(path) && !partyChanged) return;
  if (folder_.empty()) {
    if (toldNoFolder_) return;
    toldNoFolder_ = true;
    throw BackupFailure(file.name(),
                        "as neither XDG_DATA_HOME nor HOME names an absolute folder; saving again saves without one");
  }
  if (file.Size() > 0) {
    const fs::path savestate(path);
    const std::string pool = PoolFor(savestate.parent_path().string(), file.name());
    Copy(file, pool, BackupBase(savestate.filename().string()));
  }
  saved_.insert(path);
}

std::string SaveBackups::PoolFor(const std::string& source, const std::string& fileName) const {
  const std::string pool = folder_ + "/" + PoolName(source) + "/";
  std::error_code error;
  fs::create_directories(pool, error);
  if (error) throw BackupFailure(fileName, Quoted(pool) + " cannot be created: " + error.message());
  WriteOnce(pool, SourceRecord, source + "\n", fileName);
  return pool;
}

void SaveBackups::Copy(const SavestateFile& file, const std::string& pool, const std::string& base) const {
  NewFile backup(pool, pool);
  if (const int error = backup.creationError())
    throw BackupFailure(file.name(), Quoted(pool) + " cannot be written: " + std::strerror(error));
  try {
    backup.SetPermissions(file.Ownership().permissions & 0777);
    backup.CopyDataFrom(file, file.Size());
    backup.Sync();
  } catch (const Failure& failure) {
    throw BackupFailure(file.name(), failure.what());
  }
  const auto now = now_();
  for (int counter = 0;; ++counter) {
    if (counter > MaxCounter)
      throw BackupFailure(file.name(), "every backup name of this second is taken in " + Quoted(pool));
    if (backup.LinkAs(pool + BackupName(base, now, counter))) break;
  }
  FlushFolder(pool);
  PruneBackups(pool, base, KeptPerName);
}

}  // namespace savestate
