// Load, save, edit and save again on arbitrary file contents with in-memory slot panels.
//
// Input: byte 0 is the number of edits (mod 16); each edit is a slot byte, a kind byte and,
// for a person, a code byte or, for a text, a length byte and that many bytes of text. The
// rest of the input is the savestate file: plain bytes, or a savestate of any format.
//
// Properties: a savestate that makes no sense is refused by load and save alike, and
// neither writes; a file that no format claims is never refused; a save without edits
// leaves every byte of the contents as it was (a file shorter than the table only grows,
// with zeros); after edits a save either fails with an overflow and writes nothing, or
// writes each field as its checked value and no byte outside the 45 fields; the panels then
// show what a fresh load shows, and saving again changes nothing. The contents are the
// file's bytes, or the data decoded from a compressed savestate.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "SavestateFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/PartyPlace.h"
#include "savestate/Process.h"
#include "savestate/TextValue.h"
#include "savestate/formats/Formats.h"

namespace {

using namespace savestate;
using fuzz::Require;
using savestate::tests::Bytes;
using savestate::tests::ReadFile;
using savestate::tests::WriteFile;

constexpr std::size_t TableEnd = TableLastPosition;  // the least size a saved file has

// The one file every input is written to, in a folder removed at exit.
const std::string& SavestatePath() {
  static const savestate::tests::TempFolder folder;
  static const std::string path = folder.File("state.fc0");
  return path;
}

// Reads the edit script at the front of the input.
class Input {
public:
  explicit Input(std::span<const std::uint8_t> data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    const std::uint8_t byte = data_.front();
    data_ = data_.subspan(1);
    return byte;
  }
  std::string Text(std::size_t length) {
    length = std::min(length, data_.size());
    std::string text(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length));
    data_ = data_.subspan(length);
    return text;
  }
  Bytes Rest() const { return Bytes(data_.begin(), data_.end()); }

private:
  std::span<const std::uint8_t> data_;
};

void ApplyEdits(Input& input, int count, MemorySlotPanels& panels) {
  for (int edit = 0; edit < count && !input.Empty(); ++edit) {
    const int slot = input.Byte() % SlotCount;
    const int kind = input.Byte() % (2 + static_cast<int>(TextFields.size()));
    if (kind == 0) {
      const int code = input.Byte() % (PersonCount + 1);
      const std::string before = panels.PersonText(slot);
      try {
        panels.SelectPerson(slot, code);
        Require(code < PersonCount, "a code with no entry is selected");
      } catch (const Failure& failure) {
        Require(code >= PersonCount && failure.kind() == FailureKind::InvalidSelection,
                "a person selection fails wrongly");
        Require(panels.PersonText(slot) == before, "a failed selection changes the selection");
      }
    } else if (kind == 1) {
      panels.ClearPerson(slot);
    } else {
      const TextField field = TextFields[kind - 2];
      panels.SetText(slot, field, input.Text(input.Byte() % 16));
    }
  }
}

// The bytes a load reads the party from, and where in them the table starts.
struct Contents {
  Bytes bytes;
  std::size_t tableOffset = 0;
};

Contents ReadContents() {
  SavestateFile file(SavestatePath(), OpenMode::ReadWriteOrRead);
  RamPlace place = LocateParty(file).place;
  const auto tableOffset = static_cast<std::size_t>(TableOffset(place));
  if (place.decoded) return {std::move(*place.decoded), tableOffset};
  return {ReadFile(SavestatePath()), tableOffset};
}

// Checks the fields a successful save wrote, and clears them in both copies so that what
// is left can be compared whole.
void CheckAndClearFields(const SlotPanels& edited, std::size_t tableOffset, Bytes& saved, Bytes& before) {
  const auto At = [&](int slot, SlotField field) {
    return tableOffset + static_cast<std::size_t>(Position(slot, field) - TableFirstPosition);
  };
  for (int slot = 0; slot < SlotCount; ++slot) {
    const std::size_t person = At(slot, SlotField::Person);
    const std::string personText = edited.PersonText(slot);
    const int expectedPerson = personText.empty() ? before[person] : std::stoi(personText.substr(0, 2));
    Require(saved[person] == expectedPerson, "a person byte is wrong");
    Require(saved[At(slot, SlotField::Level)] == RoundToByte(ReadNumber(edited.Text(slot, TextField::Level))),
            "a level byte is wrong");
    for (TextField field : WordFields) {
      const std::size_t low = At(slot, AsSlotField(field));
      const auto bytes = SplitWord(ReadNumber(edited.Text(slot, field)));
      Require(bytes && saved[low] == bytes->low && saved[low + 1] == bytes->high, "a word is wrong");
      saved[low] = saved[low + 1] = before[low] = before[low + 1] = 0;
    }
    saved[person] = before[person] = 0;
    saved[At(slot, SlotField::Level)] = before[At(slot, SlotField::Level)] = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input({data, size});
  const int editCount = input.Byte() % 16;
  Input edits = input;
  // The file is what follows the edit script: skip over it once with throw-away panels.
  MemorySlotPanels scratch;
  ApplyEdits(input, editCount, scratch);
  const Bytes original = input.Rest();
  WriteFile(SavestatePath(), original);

  MemorySlotPanels panels;
  try {
    Process::LoadSavestate(SavestatePath(), panels);
  } catch (const Failure& failure) {
    Require(failure.kind() == FailureKind::FileAccess, "a load fails other than by file access");
    Require(ClaimingFormat(ByteSpan(original).first(std::min(original.size(), ClaimSize))) != nullptr,
            "a file that no format claims is refused");
    bool saved = true;
    try {
      Process::SaveSavestate(SavestatePath(), panels);
    } catch (const Failure&) {
      saved = false;
    }
    Require(!saved, "a file that load refuses is saved");
    Require(ReadFile(SavestatePath()) == original, "a refused file is written");
    return 0;
  }
  const Contents first = ReadContents();
  Process::SaveSavestate(SavestatePath(), panels);
  Contents before = ReadContents();
  Bytes expected = first.bytes;
  // A file with the table at its fixed place grows to hold it.
  if (first.tableOffset == Offset(TableFirstPosition) && expected.size() < TableEnd) expected.resize(TableEnd, 0);
  Require(before.bytes == expected, "a save without edits changes the file");
  Require(before.tableOffset == first.tableOffset, "a save without edits moves the table");

  ApplyEdits(edits, editCount, panels);
  const MemorySlotPanels edited = panels;
  const Bytes beforeFile = ReadFile(SavestatePath());
  try {
    Process::SaveSavestate(SavestatePath(), panels);
  } catch (const Failure& failure) {
    Require(failure.kind() == FailureKind::Overflow, "a save of edited values fails other than by overflow");
    Require(std::string(failure.what()).find("slot P") != std::string::npos, "an overflow names no slot");
    Require(ReadFile(SavestatePath()) == beforeFile, "a failed save writes");
    Require(tests::PanelValues(panels) == tests::PanelValues(edited), "a failed save changes the panels");
    return 0;
  }

  Contents saved = ReadContents();
  Require(saved.bytes.size() == before.bytes.size(), "a save changes the contents' size");
  MemorySlotPanels reloaded;
  Process::LoadSavestate(SavestatePath(), reloaded);
  Require(tests::PanelValues(panels) == tests::PanelValues(reloaded),
          "after a save the panels show other than the file");
  const Bytes savedFile = ReadFile(SavestatePath());
  Process::SaveSavestate(SavestatePath(), panels);
  Require(ReadFile(SavestatePath()) == savedFile, "saving again changes the file");

  CheckAndClearFields(edited, before.tableOffset, saved.bytes, before.bytes);
  Require(saved.bytes == before.bytes, "a save writes outside the 45 fields");
  return 0;
}
