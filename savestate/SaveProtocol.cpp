// Steps 2-7 of a save, as SaveProtocol.h describes them.
#include "savestate/SaveProtocol.h"

#include <algorithm>

#include "savestate/HeldSignals.h"
#include "savestate/PartyPlace.h"
#include "savestate/RewriteFile.h"
#include "savestate/SaveBackups.h"
#include "savestate/WriteOrRestore.h"

namespace savestate {
namespace {

// Versions of the file one save reads before it gives up. An emulator's save takes a few
// milliseconds: a file that changes again each time it was read is being written without
// pause, and waiting longer would only keep the window frozen.
constexpr int Attempts = 3;

std::function<void()> BeforeCommit;

// Steps 2 and 3: opens the file and locks it, so that saves of one file by several
// programs take turns, and returns the version of the file locked. A save that waited may
// find the file replaced by the one before it: the name is then opened again.
FileVersion OpenLockedForSave(std::optional<SavestateFile>& file, const std::string& fileName) {
  for (int attempt = 1;; ++attempt) {
    file.emplace(fileName, OpenMode::ReadWrite);
    file->LockForSave();
    // Asking for the change time makes the kernel stamp the next write to the file with a
    // fine-grained one, so that even a write within the same clock tick is seen.
    const FileVersion version = file->Version();
    if (NameHasIdentity(fileName, version)) return version;
    if (attempt == Attempts) throw FileFailure("save", fileName, "another program keeps replacing it");
  }
}

// Writes a word, low byte first, as PutWord writes one: the file opened by its name again
// for this word alone, written and closed, the word writes that every save of this program
// has made. The reopening checks, before each word, that the name still holds the very
// file the save began with: a word never goes into a file that took the name meanwhile.
void WriteWordAlone(const SameFile& file, std::int64_t offset, std::span<const std::uint8_t, 2> bytes) {
  SavestateFile own(file);
  own.WriteAt(offset, bytes);
  own.Close();
}

// Step 6, InPlace: first room for the whole table, then the person and level bytes, then
// each word by a write of its own into the file `read` is the version of.
void WriteFields(SavestateFile& file, const FileVersion& read, std::int64_t tableOffset,
                 const std::vector<FieldWrite>& fields) {
  file.Reserve(tableOffset, TableSpan);
  const auto at = [&](const FieldWrite& field) { return tableOffset + static_cast<std::int64_t>(field.index); };
  for (const FieldWrite& field : fields)
    if (field.length == 1) file.WriteAt(at(field), std::span(field.bytes).first(1));
  const SameFile same{file, read};
  for (const FieldWrite& field : fields)
    if (field.length == 2) WriteWordAlone(same, at(field), field.bytes);
}

// Step 6, InPlace, all or nothing: when anything fails, the table's bytes as read
// (`original`) go back and the file gets its old size again, the size of the version read.
// False, with nothing written, when the file is no longer that version.
bool SaveInPlace(SavestateFile& file, const FileVersion& read, std::int64_t tableOffset, const TableBytes& original,
                 const std::vector<FieldWrite>& fields, const std::function<bool()>& stillAsRead) {
  const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(read.size - tableOffset, 0, TableSpan));
  CheckFileSizeLimit(tableOffset + TableSpan, file.name());
  if (!stillAsRead()) return false;
  WriteOrRestore([&] { WriteFields(file, read, tableOffset, fields); },
                 [&] {
                   file.WriteAt(tableOffset, std::span(original).first(kept));
                   if (file.Size() != read.size) file.Truncate(read.size);
                 });
  return true;
}

// Puts the fields into a table held in memory.
void PatchTable(std::span<std::uint8_t, TableSpan> table, const std::vector<FieldWrite>& fields) {
  for (const FieldWrite& field : fields)
    std::copy_n(field.bytes.begin(), field.length, table.begin() + static_cast<std::ptrdiff_t>(field.index));
}

// Step 6, Replaced or Overwritten: the fields go into the data decoded from the file, which
// is encoded into the file's new contents. None when the file is no longer the version read.
std::optional<SaveWay> SaveDecoded(SavestateFile& file, FoundParty& party, const std::vector<FieldWrite>& fields,
                                   const std::function<bool()>& stillAsRead) {
  Bytes& decoded = *party.place.decoded;
  PatchTable(std::span(decoded).subspan(static_cast<std::size_t>(TableOffset(party.place))).first<TableSpan>(), fields);
  return RewriteFile(file, party.place.encode(party.file, decoded), stillAsRead);
}

// Empties the slot of the open file on every way out, which closes and unlocks it.
class FileScope {
public:
  explicit FileScope(std::optional<SavestateFile>& file) : file_(file) {}
  ~FileScope() { file_.reset(); }
  FileScope(const FileScope&) = delete;
  FileScope& operator=(const FileScope&) = delete;

private:
  std::optional<SavestateFile>& file_;
};

}  // namespace

std::string_view SaveWayName(SaveWay way) {
  switch (way) {
    case SaveWay::InPlace: return "in place";
    case SaveWay::Replaced: return "replaced";
    case SaveWay::Overwritten: return "overwritten";
  }
  return {};
}

void SetBeforeCommitHook(std::function<void()> hook) { BeforeCommit = std::move(hook); }

SaveWay SaveParty(std::optional<SavestateFile>& file, const std::string& fileName,
                  const std::vector<FieldWrite>& fields, std::optional<PartyFingerprint> loaded,
                  const SaveOptions& options) {
  const HeldSignals held;  // step 2: a signal acts once the file is whole again (step 7)
  const FileScope scope(file);
  for (int attempt = 1;; ++attempt) {
    // Steps 2 and 3: open and lock, the version, then the party, read afresh: the file may
    // have changed since the load.
    const FileVersion read = OpenLockedForSave(file, fileName);
    FoundParty party = LocateParty(*file);
    const TableBytes table = ReadTable(*file, party.place);
    // Step 4: the party last loaded, or newer progress.
    const bool changed = loaded && *loaded != FingerprintOf(table);
    if (changed && options.stopIfPartyChanged) throw PartyChanged(fileName);
    // Step 5: the backup.
    if (options.backups) options.backups->Keep(*file, changed);
    // Step 6: the writes, committed only while the name holds the version read.
    const auto stillAsRead = [&] {
      if (BeforeCommit) BeforeCommit();
      FileVersion now;
      return VersionOfName(fileName, now) && now == read;
    };
    std::optional<SaveWay> way;
    if (party.place.decoded) way = SaveDecoded(*file, party, fields, stillAsRead);
    else if (SaveInPlace(*file, read, TableOffset(party.place), table, fields, stillAsRead)) way = SaveWay::InPlace;
    if (way) {
      // Step 7: close, which unlocks; held signals act as `held` goes.
      file->Close();
      return *way;
    }
    if (attempt == Attempts)
      throw FileFailure("save", fileName, "another program keeps writing it; try again once it has stopped");
  }
}

}  // namespace savestate
