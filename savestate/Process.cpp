#include "savestate/Process.h"

#include <array>
#include <optional>
#include <string_view>

#include "savestate/SavestateFile.h"
#include "savestate/TextValue.h"

namespace Process {
namespace {

using namespace savestate;

// The module's state: the file open during a load or the byte pass of a save, and the
// buffers through which the load reads each byte and word field.
std::optional<SavestateFile> FileNumber;
std::uint8_t ByteValue = 0;
std::int16_t WordValue = 0;

// Holds FileNumber open for one load or byte pass; closes it on every way out.
class FileNumberScope {
public:
  FileNumberScope(const std::string& fileName, OpenMode mode) { FileNumber.emplace(fileName, mode); }
  ~FileNumberScope() { FileNumber.reset(); }
  FileNumberScope(const FileNumberScope&) = delete;
  FileNumberScope& operator=(const FileNumberScope&) = delete;
};

using Table = std::array<std::uint8_t, TableSpan>;

std::size_t TableIndex(int position) { return static_cast<std::size_t>(position - TableFirstPosition); }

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
  return Failure(FailureKind::Overflow, "The " + std::string(FieldName(field)) + " of slot " +
                                            SlotName(slot) + ", \"" + text +
                                            "\", does not fit: it must lie between " +
                                            std::string(range) + ".");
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

void WriteByte(int position, std::uint8_t byte) {
  FileNumber->WriteAt(Offset(position), std::span(&byte, 1));
}

// Writes a word, low byte first, opening and closing the file for it alone.
void WriteWord(int position, WordBytes bytes, const std::string& fileName, OpenMode mode) {
  const std::array<std::uint8_t, 2> lowThenHigh{bytes.low, bytes.high};
  SavestateFile file(fileName, mode);
  file.WriteAt(Offset(position), lowThenHigh);
  file.Close();
}

}  // namespace

void LoadSavestate(const std::string& fileName, SlotPanels& panels) {
  if (fileName.empty()) return;
  Table table{};  // bytes past the end of the file stay 0
  {
    FileNumberScope open(fileName, OpenMode::ReadWriteOrRead);
    FileNumber->ReadAt(Offset(TableFirstPosition), table);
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
    FileNumberScope open(fileName, OpenMode::ReadWrite);
    for (int slot = 0; slot < SlotCount; ++slot) {
      if (values[slot].person) WriteByte(Position(slot, SlotField::Person), *values[slot].person);
      WriteByte(Position(slot, SlotField::Level), values[slot].level);
    }
    FileNumber->Close();
  }
  // The byte pass has just opened the name as a regular file.
  for (int slot = 0; slot < SlotCount; ++slot)
    for (std::size_t i = 0; i < WordFields.size(); ++i)
      WriteWord(Position(slot, WordFields[i]), values[slot].words[i], fileName, OpenMode::ReadWriteAgain);
  LoadSavestate(fileName, panels);
}

void PutWord(int position, double value, const std::string& fileName) {
  const auto bytes = SplitWord(value);
  if (!bytes)
    throw Failure(FailureKind::Overflow, "The value " + std::to_string(value) +
                                             " does not fit in a 16-bit field (-32768 to 65535).");
  WriteWord(position, *bytes, fileName, OpenMode::ReadWrite);
}

}  // namespace Process
