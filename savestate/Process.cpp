#include "savestate/Process.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "savestate/PartyFingerprint.h"
#include "savestate/PartyPlace.h"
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

// Holds FileNumber open for one load; closes it on every way out.
class FileNumberScope {
public:
  FileNumberScope() = default;
  ~FileNumberScope() { FileNumber.reset(); }
  FileNumberScope(const FileNumberScope&) = delete;
  FileNumberScope& operator=(const FileNumberScope&) = delete;
};

std::size_t TableIndex(int position) { return static_cast<std::size_t>(position - TableFirstPosition); }

std::uint8_t TableByte(const TableBytes& table, int position) { return table[TableIndex(position)]; }

std::int16_t TableWord(const TableBytes& table, int position) {
  const std::size_t low = TableIndex(position);
  return static_cast<std::int16_t>(table[low] | table[low + 1] << 8);
}

Failure ValueOverflow(int slot, SlotField field, const std::string& text, std::string_view range) {
  return Failure(FailureKind::Overflow, "The " + std::string(FieldName(field)) + " of slot " + SlotName(slot) + ", \"" +
                                            text + "\", does not fit: it must lie between " + std::string(range) + ".");
}

FieldWrite CheckedByte(const std::string& text, int slot, SlotField field) {
  const auto byte = RoundToByte(ReadNumber(text));
  if (!byte) throw ValueOverflow(slot, field, text, "0 and 255");
  return {TableIndex(Position(slot, field)), {*byte, 0}, 1};
}

FieldWrite CheckedWord(const std::string& text, int slot, SlotField field) {
  const auto bytes = SplitWord(ReadNumber(text));
  if (!bytes) throw ValueOverflow(slot, field, text, "-32768 and 65535");
  return {TableIndex(Position(slot, field)), {bytes->low, bytes->high}, 2};
}

// Converts and checks every value of the panels, so that a bad one stops the save before
// anything is opened. A slot with no person selected keeps its stored person byte.
std::vector<FieldWrite> CheckedValues(const SlotPanels& panels) {
  std::vector<FieldWrite> fields;
  for (int slot = 0; slot < SlotCount; ++slot) {
    const std::string person = panels.PersonText(slot);
    // The code is the number the entry's text begins with: "10" of "10-A.V Corvid".
    if (!person.empty()) fields.push_back(CheckedByte(person.substr(0, 2), slot, SlotField::Person));
    fields.push_back(CheckedByte(panels.Text(slot, TextField::Level), slot, SlotField::Level));
    for (TextField field : WordFields)
      fields.push_back(CheckedWord(panels.Text(slot, field), slot, AsSlotField(field)));
  }
  return fields;
}

// The fingerprint of the party the last load of `fileName` read, if it was the last load.
std::optional<PartyFingerprint> LoadedFingerprint(const std::string& fileName) {
  if (Loaded && Loaded->fileName == fileName) return Loaded->fingerprint;
  return std::nullopt;
}

}  // namespace

void LoadSavestate(const std::string& fileName, SlotPanels& panels) {
  if (fileName.empty()) return;
  TableBytes table;
  {
    FileNumberScope scope;
    FileNumber.emplace(fileName, OpenMode::ReadWriteOrRead);
    table = ReadTable(*FileNumber, LocateParty(*FileNumber).place);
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
  const std::vector<FieldWrite> fields = CheckedValues(panels);  // step 1
  const SaveWay way = SaveParty(FileNumber, fileName, fields, LoadedFingerprint(fileName), options);
  LoadSavestate(fileName, panels);
  return way;
}

void PutWord(int position, double value, const std::string& fileName) {
  const auto bytes = SplitWord(value);
  if (!bytes)
    throw Failure(FailureKind::Overflow,
                  "The value " + std::to_string(value) + " does not fit in a 16-bit field (-32768 to 65535).");
  SavestateFile file(fileName, OpenMode::ReadWrite);
  const std::array<std::uint8_t, 2> stored{bytes->low, bytes->high};
  file.WriteAt(Offset(position), stored);
  file.Close();
}

}  // namespace Process
