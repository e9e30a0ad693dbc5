#include "savestate/Process.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "savestate/FileIo.h"
#include "savestate/HeldSignals.h"
#include "savestate/PartyFingerprint.h"
#include "savestate/PartyPlace.h"
#include "savestate/RewriteFile.h"
#include "savestate/RollBack.h"
#include "savestate/SaveBackups.h"
#include "savestate/SavestateFile.h"
#include "savestate/TextValue.h"

namespace Process {
namespace {

using namespace savestate;

// The module's state: the file open during a load or a save, and the buffers through
// which the load reads each byte and word field.
std::optional<SavestateFile> FileNumber;
std::uint8_t ByteValue = 0;
std::int16_t WordValue = 0;

// The fingerprint of the party the last load read, and the name it read it from.
struct LoadedParty {
  std::string fileName;
  PartyFingerprint fingerprint = 0;
};
std::optional<LoadedParty> Loaded;

// Holds FileNumber open for one load or save; closes it on every way out.
class FileNumberScope {
public:
  FileNumberScope() = default;
  ~FileNumberScope() { FileNumber.reset(); }
  FileNumberScope(const FileNumberScope&) = delete;
  FileNumberScope& operator=(const FileNumberScope&) = delete;
};

// Opens FileNumber for a save and locks it, so that saves of one file by several
// programs take turns. A save that waited may find the file replaced by the one before
// it: the name is then opened again.
void OpenLockedForSave(const std::string& fileName) {
  constexpr int attempts = 3;
  for (int attempt = 1;; ++attempt) {
    FileNumber.emplace(fileName, OpenMode::ReadWrite);
    FileNumber->LockForSave();
    if (FileNumber->IsStillNamed()) return;
    if (attempt == attempts) throw FileFailure("save", fileName, "another program keeps replacing it");
  }
}

using Table = std::array<std::uint8_t, TableSpan>;

std::size_t TableIndex(int position) { return static_cast<std::size_t>(position - TableFirstPosition); }

// The file offset of a field whose table starts at `tableOffset`.
std::int64_t FieldOffset(std::int64_t tableOffset, int position) {
  return tableOffset + static_cast<std::int64_t>(TableIndex(position));
}

std::uint8_t TableByte(const Table& table, int position) { return table[TableIndex(position)]; }

std::int16_t TableWord(const Table& table, int position) {
  const std::size_t low = TableIndex(position);
  return static_cast<std::int16_t>(table[low] | table[low + 1] << 8);
}

// What a save writes into one slot, every value already checked.
struct SlotValues {
  std::optional<std::uint8_t> person;  // none: the stored person byte stays as it is
  std::uint8_t level = 0;
  std::array<WordBytes, WordFields.size()> words{};
};

Failure ValueOverflow(int slot, SlotField field, const std::string& text, std::string_view range) {
  return Failure(FailureKind::Overflow, "The " + std::string(FieldName(field)) + " of slot " + SlotName(slot) + ", \"" +
                                            text + "\", does not fit: it must lie between " + std::string(range) + ".");
}

std::uint8_t CheckedByte(const std::string& text, int slot, SlotField field) {
  const auto byte = RoundToByte(ReadNumber(text));
  if (!byte) throw ValueOverflow(slot, field, text, "0 and 255");
  return *byte;
}

WordBytes CheckedWord(const std::string& text, int slot, SlotField field) {
  const auto bytes = SplitWord(ReadNumber(text));
  if (!bytes) throw ValueOverflow(slot, field, text, "-32768 and 65535");
  return *bytes;
}

// Converts and checks every value of the panels, so that a bad one stops the save
// before anything is written.
std::array<SlotValues, SlotCount> CheckedValues(const SlotPanels& panels) {
  std::array<SlotValues, SlotCount> values;
  for (int slot = 0; slot < SlotCount; ++slot) {
    SlotValues& slotValues = values[slot];
    const std::string person = panels.PersonText(slot);
    // The code is the number the entry's text begins with: "10" of "10-A.V Corvid".
    if (!person.empty()) slotValues.person = CheckedByte(person.substr(0, 2), slot, SlotField::Person);
    slotValues.level = CheckedByte(panels.Text(slot, TextField::Level), slot, SlotField::Level);
    for (std::size_t i = 0; i < WordFields.size(); ++i)
      slotValues.words[i] = CheckedWord(panels.Text(slot, WordFields[i]), slot, AsSlotField(WordFields[i]));
  }
  return values;
}

// Writes a word, low byte first, into a file opened for it alone, and closes it.
void WriteWord(SavestateFile&& file, std::int64_t offset, WordBytes bytes) {
  const std::array<std::uint8_t, 2> stored{bytes.low, bytes.high};
  file.WriteAt(offset, stored);
  file.Close();
}

// The table as the file holds it now; bytes past its end read as 0.
Table TableOf(const PartyPlace& place) {
  Table table{};
  if (place.decoded) std::copy_n(place.decoded->begin() + place.tableOffset, table.size(), table.begin());
  else FileNumber->ReadAt(place.tableOffset, table);
  return table;
}

// Writes the values into the table of a file in place: first room for the whole table,
// then the person and level bytes through FileNumber, then each word with an open and close
// of its own.
void WriteInPlace(std::int64_t tableOffset, const std::array<SlotValues, SlotCount>& values) {
  FileNumber->Reserve(tableOffset, TableSpan);
  for (int slot = 0; slot < SlotCount; ++slot) {
    if (values[slot].person) {
      const std::uint8_t person = *values[slot].person;
      FileNumber->WriteAt(FieldOffset(tableOffset, Position(slot, SlotField::Person)), std::span(&person, 1));
    }
    FileNumber->WriteAt(FieldOffset(tableOffset, Position(slot, SlotField::Level)), std::span(&values[slot].level, 1));
  }
  for (int slot = 0; slot < SlotCount; ++slot)
    for (std::size_t i = 0; i < WordFields.size(); ++i)
      WriteWord(SavestateFile(SameFile{*FileNumber}), FieldOffset(tableOffset, Position(slot, WordFields[i])),
                values[slot].words[i]);
}

// Writes in place, all or nothing: when a write fails, the table's bytes as they were
// (`original`) go back and the file gets its old size again.
void SaveInPlace(std::int64_t tableOffset, const Table& original, const std::array<SlotValues, SlotCount>& values,
                 const std::string& fileName) {
  const std::int64_t size = FileNumber->Size();
  CheckFileSizeLimit(tableOffset + TableSpan, fileName);
  WriteOrRestore([&] { WriteInPlace(tableOffset, values); },
                 [&] {
                   const std::int64_t kept = std::clamp<std::int64_t>(size - tableOffset, 0, TableSpan);
                   FileNumber->WriteAt(tableOffset, std::span(original).first(static_cast<std::size_t>(kept)));
                   if (FileNumber->Size() != size) FileNumber->Truncate(size);
                 });
}

// Puts the values into a table held in memory.
void PatchTable(std::span<std::uint8_t, TableSpan> table, const std::array<SlotValues, SlotCount>& values) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    if (values[slot].person) table[TableIndex(Position(slot, SlotField::Person))] = *values[slot].person;
    table[TableIndex(Position(slot, SlotField::Level))] = values[slot].level;
    for (std::size_t i = 0; i < WordFields.size(); ++i) {
      const std::size_t low = TableIndex(Position(slot, WordFields[i]));
      table[low] = values[slot].words[i].low;
      table[low + 1] = values[slot].words[i].high;
    }
  }
}

// Writes the values into the data decoded from the file and writes the file anew with
// them encoded.
SaveWay SaveDecoded(PartyPlace& place, const std::array<SlotValues, SlotCount>& values) {
  Bytes& decoded = *place.decoded;
  PatchTable(std::span(decoded).subspan(static_cast<std::size_t>(place.tableOffset)).first<TableSpan>(), values);
  return RewriteFile(*FileNumber, place.encode(decoded));
}

// Whether the party in `table` is no longer the one the last load of `fileName` read.
bool PartyChangedSinceLoad(const std::string& fileName, const Table& table) {
  return Loaded && Loaded->fileName == fileName && Loaded->fingerprint != FingerprintOf(table);
}

}  // namespace

void LoadSavestate(const std::string& fileName, SlotPanels& panels) {
  if (fileName.empty()) return;
  Table table;
  {
    FileNumberScope scope;
    FileNumber.emplace(fileName, OpenMode::ReadWriteOrRead);
    table = TableOf(LocateParty(*FileNumber));
    FileNumber->Close();
  }
  Loaded = LoadedParty{fileName, FingerprintOf(table)};
  for (int slot = 0; slot < SlotCount; ++slot) {
    ByteValue = TableByte(table, Position(slot, SlotField::Person));
    if (ByteValue < PersonCount) panels.SelectPerson(slot, ByteValue);
    else panels.ClearPerson(slot);
    ByteValue = TableByte(table, Position(slot, SlotField::Level));
    panels.SetText(slot, TextField::Level, std::to_string(ByteValue));
    for (TextField field : WordFields) {
      WordValue = TableWord(table, Position(slot, field));
      panels.SetText(slot, field, std::to_string(WordToUnsigned(WordValue)));
    }
  }
}

void SaveSavestate(const std::string& fileName, SlotPanels& panels) { SaveSavestate(fileName, panels, {}); }

std::optional<SaveWay> SaveSavestate(const std::string& fileName, SlotPanels& panels, const SaveOptions& options) {
  if (fileName.empty()) return std::nullopt;
  const auto values = CheckedValues(panels);
  SaveWay way = SaveWay::InPlace;
  {
    const HeldSignals held;  // a signal acts once the file is whole again
    FileNumberScope scope;
    OpenLockedForSave(fileName);
    PartyPlace place = LocateParty(*FileNumber);  // afresh: the file may have changed since the load
    const Table table = TableOf(place);
    const bool changed = PartyChangedSinceLoad(fileName, table);
    if (changed && options.stopIfPartyChanged) throw PartyChanged(fileName);
    if (options.backups) options.backups->Keep(*FileNumber, changed);
    if (place.decoded) way = SaveDecoded(place, values);
    else SaveInPlace(place.tableOffset, table, values, fileName);
    FileNumber->Close();
  }
  LoadSavestate(fileName, panels);
  return way;
}

void PutWord(int position, double value, const std::string& fileName) {
  const auto bytes = SplitWord(value);
  if (!bytes)
    throw Failure(FailureKind::Overflow,
                  "The value " + std::to_string(value) + " does not fit in a 16-bit field (-32768 to 65535).");
  WriteWord(SavestateFile(fileName, OpenMode::ReadWrite), Offset(position), *bytes);
}

}  // namespace Process
