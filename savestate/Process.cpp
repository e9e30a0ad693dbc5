#include "savestate/Process.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "savestate/HeldSignals.h"
#include "savestate/PartyPlace.h"
#include "savestate/ReplaceFile.h"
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

// Writes a word, low byte first, opening and closing the file for it alone.
void WriteWord(std::int64_t offset, WordBytes bytes, const std::string& fileName, OpenMode mode) {
  const std::array<std::uint8_t, 2> stored{bytes.low, bytes.high};
  SavestateFile file(fileName, mode);
  file.WriteAt(offset, stored);
  file.Close();
}

// Writes the values into the table of an uncompressed file in place: first room for the
// whole table, then the person and level bytes through FileNumber, then each word with an
// open and close of its own.
void SaveInPlace(std::int64_t tableOffset, const std::array<SlotValues, SlotCount>& values,
                 const std::string& fileName) {
  FileNumber->Reserve(tableOffset, TableSpan);
  for (int slot = 0; slot < SlotCount; ++slot) {
    if (values[slot].person) {
      const std::uint8_t person = *values[slot].person;
      FileNumber->WriteAt(FieldOffset(tableOffset, Position(slot, SlotField::Person)), std::span(&person, 1));
    }
    FileNumber->WriteAt(FieldOffset(tableOffset, Position(slot, SlotField::Level)), std::span(&values[slot].level, 1));
  }
  // FileNumber has just opened the name as a regular file.
  for (int slot = 0; slot < SlotCount; ++slot)
    for (std::size_t i = 0; i < WordFields.size(); ++i)
      WriteWord(FieldOffset(tableOffset, Position(slot, WordFields[i])), values[slot].words[i], fileName,
                OpenMode::ReadWriteAgain);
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

// Writes the values into the data decoded from the file and replaces the file with one
// that holds them encoded anew.
void SaveDecoded(PartyPlace& place, const std::array<SlotValues, SlotCount>& values) {
  Bytes& decoded = *place.decoded;
  PatchTable(std::span(decoded).subspan(static_cast<std::size_t>(place.tableOffset)).first<TableSpan>(), values);
  ReplaceFile(FileNumber->name(), place.encode(decoded), FileNumber->Ownership());
}

}  // namespace

void LoadSavestate(const std::string& fileName, SlotPanels& panels) {
  if (fileName.empty()) return;
  Table table{};  // bytes past the end of the file stay 0
  {
    FileNumberScope scope;
    FileNumber.emplace(fileName, OpenMode::ReadWriteOrRead);
    const PartyPlace place = LocateParty(*FileNumber);
    if (place.decoded) std::copy_n(place.decoded->begin() + place.tableOffset, table.size(), table.begin());
    else FileNumber->ReadAt(place.tableOffset, table);
    FileNumber->Close();
  }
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

void SaveSavestate(const std::string& fileName, SlotPanels& panels) {
  if (fileName.empty()) return;
  const auto values = CheckedValues(panels);
  {
    const HeldSignals held;  // a signal acts once the file is whole again
    FileNumberScope scope;
    OpenLockedForSave(fileName);
    PartyPlace place = LocateParty(*FileNumber);  // afresh: the file may have changed since the load
    if (place.decoded) SaveDecoded(place, values);
    else SaveInPlace(place.tableOffset, values, fileName);
    FileNumber->Close();
  }
  LoadSavestate(fileName, panels);
}

void PutWord(int position, double value, const std::string& fileName) {
  const auto bytes = SplitWord(value);
  if (!bytes)
    throw Failure(FailureKind::Overflow,
                  "The value " + std::to_string(value) + " does not fit in a 16-bit field (-32768 to 65535).");
  WriteWord(Offset(position), *bytes, fileName, OpenMode::ReadWrite);
}

}  // namespace Process
