/*
 * Checks that loading a savestate shows each slot's fields as text and that saving writes that
 * text back into the table. Most tests write a file of seeded random bytes, load it into
 * MemorySlotPanels, edit the panels, save, and compare the whole file byte for byte, so a write
 * outside the expected fields would fail. Positions are 1-based: PutWord at 500 touches offsets
 * 499 and 500. Words are stored low byte first.
 */
#include <gtest/gtest.h>
#include <filesystem>

#include "SavestateFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace savestate::tests {
namespace {

// Slot 8's Experience word starts at position 1051, so this is at least 1052.
constexpr std::size_t TableEnd = TableLastPosition;  // file size that holds every field

// Turns a slot field's 1-based position into an index into a Bytes buffer.
std::size_t At(int slot, SlotField field) { return static_cast<std::size_t>(Offset(Position(slot, field))); }

// Each test gets a fresh folder and empty panels, so no selection or text carries over between
// tests.
class LoadSave : public ::testing::Test {
protected:
  TempFolder folder;
  const std::string file = folder.File("party.fc1");
  MemorySlotPanels panels;
};

// Slots are 24 positions apart (853 to 1045 across eight steps), and Experience sits 6 after
// Person. The 200-position span runs from 853 through the last byte of slot 8's Experience.
TEST_F(LoadSave, FieldsSitAtTheirPlacesInTheTable) {
  EXPECT_EQ(Position(0, SlotField::Person), 853);
  EXPECT_EQ(Position(0, SlotField::Experience), 859);
  EXPECT_EQ(Position(4, SlotField::Ki), 953);
  EXPECT_EQ(Position(8, SlotField::Person), 1045);
  EXPECT_EQ(Position(8, SlotField::Experience), 1051);
  EXPECT_EQ(TableSpan, 200);
}

// The records include edge values such as 0xFFFF and 0x8000, which must show as unsigned decimals,
// and person code 11, which still has a list entry.
TEST_F(LoadSave, LoadShowsEveryFieldAsDecimalText) {
  Bytes bytes = RandomBytes(2048, 1);
  const Record records[SlotCount] = {{0, 0, 0, 0, 0},          {1, 1, 1, 2, 3},  {11, 255, 0xFFFF, 0x8234, 0x8000},
                                     {5, 99, 300, 65534, 100}, {6, 7, 8, 9, 10}, {7, 50, 12345, 23456, 34567},
                                     {8, 2, 0x7FFF, 1, 0},     {9, 3, 4, 5, 6},  {10, 200, 256, 255, 65535}};
  for (int slot = 0; slot < SlotCount; ++slot) PutRecord(bytes, slot, records[slot]);
  WriteFile(file, bytes);

  Process::LoadSavestate(file, panels);

  for (int slot = 0; slot < SlotCount; ++slot) {
    const Record& record = records[slot];
    SCOPED_TRACE(SlotName(slot));
    EXPECT_EQ(panels.PersonText(slot), PersonList[record.person]);
    EXPECT_EQ(panels.Text(slot, TextField::Level), std::to_string(record.level));
    EXPECT_EQ(panels.Text(slot, TextField::HP), std::to_string(record.hp));
    EXPECT_EQ(panels.Text(slot, TextField::Ki), std::to_string(record.ki));
    EXPECT_EQ(panels.Text(slot, TextField::Experience), std::to_string(record.experience));
  }
}

// Sizes include a file that ends exactly at the table and one far past it, so the save must
// neither truncate nor pad the file.
TEST_F(LoadSave, LoadAndSaveWithoutEditsLeaveTheFileByteIdentical) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    for (std::size_t size : {TableEnd, std::size_t{2048}, std::size_t{70000}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", size " + std::to_string(size));
      const Bytes bytes = RandomBytes(size, seed);  // person codes of 12 and more included
      WriteFile(file, bytes);
      Process::LoadSavestate(file, panels);
      Process::SaveSavestate(file, panels);
      EXPECT_EQ(ReadFile(file), bytes);
    }
}

// The file is Position(0, HP) bytes long, so its last byte is the low byte of slot 0's HP. The
// high byte reads as 0, giving 0xAB = 171.
TEST_F(LoadSave, ShortFileReadsZerosPastItsEndAndGrowsWithZerosOnSave) {
  // Ends inside slot 0's HP word: only its low byte exists.
  Bytes bytes = RandomBytes(static_cast<std::size_t>(Position(0, SlotField::HP)), 9);
  bytes[At(0, SlotField::Person)] = 3;
  bytes[At(0, SlotField::Level)] = 40;
  bytes[At(0, SlotField::HP)] = 0xAB;
  WriteFile(file, bytes);

  Process::LoadSavestate(file, panels);
  EXPECT_EQ(panels.PersonText(0), "3-Corvid");
  EXPECT_EQ(panels.Text(0, TextField::HP), "171");
  EXPECT_EQ(panels.Text(0, TextField::Ki), "0");
  EXPECT_EQ(panels.PersonText(8), "0-Nothing");

  Process::SaveSavestate(file, panels);
  Bytes grown = bytes;
  grown.resize(TableEnd, 0);
  EXPECT_EQ(ReadFile(file), grown);
}

// An empty name is a no-op for both calls: the panels keep their text and no file appears in the
// folder.
TEST_F(LoadSave, EmptyFileNameDoesNothing) {
  panels.SetText(0, TextField::Level, "12");
  Process::LoadSavestate("", panels);
  Process::SaveSavestate("", panels);
  EXPECT_EQ(panels.Text(0, TextField::Level), "12");
  EXPECT_EQ(panels.PersonText(0), "");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Loading a missing name creates an empty file, and every slot shows person 0 with 0 values.
TEST_F(LoadSave, MissingFileIsCreatedEmptyByLoadAndFilledBySave) {
  Process::LoadSavestate(file, panels);
  EXPECT_EQ(ReadFile(file).size(), 0u);
  EXPECT_EQ(panels.PersonText(4), "0-Nothing");
  EXPECT_EQ(panels.Text(4, TextField::Experience), "0");

  // Removing the file makes the save create it again. The result holds only the table, zero-filled
  // except for the edited slot 1.
  std::filesystem::remove(file);
  panels.SelectPerson(1, 2);
  panels.SetText(1, TextField::Ki, "258");
  Process::SaveSavestate(file, panels);
  Bytes expected(TableEnd, 0);
  // Level stays 0 because the load put "0" into every text field.
  PutRecord(expected, 1, {2, 0, 0, 258, 0});
  EXPECT_EQ(ReadFile(file), expected);
}

// Text typed into a field, the bytes it is stored as, and the text shown after the reload.
struct StoredCase {
  TextField field;
  const char* text;
  // For a Level field this holds one byte; for word fields it holds two.
  std::vector<std::uint8_t> bytes;  // low byte first for words
  const char* shown;
};

// The cases show halves rounding to the even neighbour (2.5 to 2, .5 to 0), a "&H" prefix read as
// hex, and spaces ignored. Text that is not a number is stored as 0. Negative word values are
// stored in two's complement and reload as unsigned: -99 becomes 0xFF9D, shown as 65437.
TEST_F(LoadSave, SaveStoresEachTextAsItsRoundedValue) {
  // clang-format off
  const StoredCase cases[] = {
      {TextField::Level, ".5", {0}, "0"},          {TextField::Level, "9.", {9}, "9"},
      {TextField::Level, "255", {255}, "255"},     {TextField::Level, "abc", {0}, "0"},
      {TextField::Level, "2.5", {2}, "2"},         {TextField::HP, "-99", {0x9D, 0xFF}, "65437"},
      {TextField::HP, "300", {0x2C, 0x01}, "300"}, {TextField::Ki, "-257", {0xFF, 0xFE}, "65279"},
      {TextField::Ki, "12.5", {0x0C, 0x00}, "12"}, {TextField::Experience, "65535", {0xFF, 0xFF}, "65535"},
      {TextField::Experience, "&HFFFF", {0xFF, 0xFF}, "65535"},
      {TextField::Experience, "1 000", {0xE8, 0x03}, "1000"}};
  // clang-format on
  const Bytes original = RandomBytes(2048, 21);
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(std::string(FieldName(c.field)) + " \"" + c.text + '"');
    WriteFile(file, original);
    Process::LoadSavestate(file, panels);
    panels.SetText(6, c.field, c.text);
    Process::SaveSavestate(file, panels);

    // Only slot 6's edited field may differ from the original bytes; the load wrote every other
    // field back unchanged.
    Bytes expected = original;
    std::copy(c.bytes.begin(), c.bytes.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(At(6, AsSlotField(c.field))));
    EXPECT_EQ(ReadFile(file), expected);
    EXPECT_EQ(panels.Text(6, c.field), c.shown);
  }
}

// Every valid code 0 to PersonCount-1 is stored as its own number.
TEST_F(LoadSave, SaveStoresTheCodeTheSelectedEntryBeginsWith) {
  const Bytes original = RandomBytes(2048, 5);
  for (int code = 0; code < PersonCount; ++code) {
    WriteFile(file, original);
    Process::LoadSavestate(file, panels);
    panels.SelectPerson(7, code);
    Process::SaveSavestate(file, panels);
    EXPECT_EQ(ReadFile(file)[At(7, SlotField::Person)], code) << PersonList[code];
  }
}

// Codes 12 and 255 have no list entry. The load clears the selection, and the save then keeps the
// byte already in the file rather than writing 0.
TEST_F(LoadSave, UnknownPersonCodeIsClearedOnLoadAndKeptOnSave) {
  Bytes bytes = RandomBytes(2048, 3);
  bytes[At(3, SlotField::Person)] = 0x0C;
  bytes[At(4, SlotField::Person)] = 0xFF;
  WriteFile(file, bytes);
  panels.SelectPerson(3, 5);  // a selection from an earlier file must not survive

  Process::LoadSavestate(file, panels);
  EXPECT_EQ(panels.PersonText(3), "");
  EXPECT_EQ(panels.PersonText(4), "");

  Process::SaveSavestate(file, panels);
  EXPECT_EQ(ReadFile(file), bytes);
}

// The save still writes the "1" fields, but the person byte stays 9, and the panel then shows
// entry 9 for it.
TEST_F(LoadSave, SlotWithoutPersonKeepsItsStoredPersonByte) {
  Bytes bytes = RandomBytes(2048, 4);
  bytes[At(0, SlotField::Person)] = 9;
  WriteFile(file, bytes);
  for (int slot = 0; slot < SlotCount; ++slot)
    for (TextField field : TextFields) panels.SetText(slot, field, "1");

  Process::SaveSavestate(file, panels);  // nothing loaded: no slot has a person selected
  EXPECT_EQ(ReadFile(file)[At(0, SlotField::Person)], 9);
  EXPECT_EQ(panels.PersonText(0), "9-A.V Arlo");
}

// A value that does not fit, in the last field that is checked or an early one, stops the
// save before anything is written.
struct OverflowCase {
  int slot;
  TextField field;
  const char* text;
};

// The cases show Level rejecting -5 and 256, and words rejecting -32769 and 65536. Infinities and
// a hex value wider than 32 bits are also rejected. Slot 8 and Experience are the last ones
// checked, so a later bad value must still block the earlier writes.
TEST_F(LoadSave, ValueThatDoesNotFitWritesNothingAndNamesFieldAndSlot) {
  // clang-format off
  const OverflowCase cases[] = {
      {3, TextField::Level, "-5"},         {0, TextField::Level, "256"},
      {8, TextField::Level, "1e400"},      {2, TextField::HP, "9e9"},
      {8, TextField::Experience, "65536"}, {5, TextField::Ki, "1e5"},
      {1, TextField::Experience, "-32769"}, {8, TextField::HP, "-1e400"},
      {8, TextField::Ki, "&H1FFFFFFFF"}};
  // clang-format on
  const Bytes original = RandomBytes(2048, 11);
  for (const OverflowCase& c : cases) {
    SCOPED_TRACE(std::string(FieldName(c.field)) + " \"" + c.text + '"');
    WriteFile(file, original);
    Process::LoadSavestate(file, panels);
    panels.SelectPerson(0, 1);
    panels.SetText(0, TextField::Ki, "7");  // a valid edit before the bad one
    panels.SetText(c.slot, c.field, c.text);
    try {
      Process::SaveSavestate(file, panels);
      ADD_FAILURE() << "saved";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
      const std::string message = failure.what();
      EXPECT_NE(message.find(SlotName(c.slot)), std::string::npos) << message;
      EXPECT_NE(message.find(FieldName(c.field)), std::string::npos) << message;
      EXPECT_NE(message.find(c.text), std::string::npos) << message;
    }
    // Neither the valid Ki edit in slot 0 nor any other field reached the file.
    EXPECT_EQ(ReadFile(file), original);
    // A failed save leaves the bad text in the panel.
    EXPECT_EQ(panels.Text(c.slot, c.field), c.text);
    EXPECT_EQ(panels.Text(0, TextField::Ki), "7");
  }
}

// PutWord takes a 1-based position and a signed value, and writes only the two bytes at offsets
// position-1 and position.
TEST_F(LoadSave, PutWordWritesOnlyItsTwoBytes) {
  const Bytes original = RandomBytes(1000, 8);
  WriteFile(file, original);
  Process::PutWord(500, -99, file);
  Bytes expected = original;
  expected[499] = 0x9D;
  expected[500] = 0xFF;
  EXPECT_EQ(ReadFile(file), expected);

  // 65536 does not fit a word, so PutWord throws before touching the file.
  EXPECT_THROW(Process::PutWord(500, 65536, file), Failure);
  EXPECT_EQ(ReadFile(file), expected);
}

// Under a file-size limit the save fails before its first write, and the program lives on:
// the limit's signal does not end it. Runs in a child process, which sets the limit
// without ignoring the signal, as a user's shell does.
TEST_F(LoadSave, FileSizeLimitFailsTheSaveBeforeAnythingIsWritten) {
  struct LimitCase {
    std::size_t fileSize;
    rlim_t limit;
  };
  // Every file is shorter than the table, so the save must grow it. Each limit is below TableEnd,
  // including 1024, which exceeds the 1000-byte file.
  const LimitCase cases[] = {{0, 1}, {1000, 1000}, {1000, 1024}, {TableEnd - 1, TableEnd - 1}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE("a " + std::to_string(c.fileSize) + "-byte file under a limit of " + std::to_string(c.limit));
    const Bytes original = RandomBytes(c.fileSize, 13);
    WriteFile(file, original);
    for (int slot = 0; slot < SlotCount; ++slot) {
      panels.SelectPerson(slot, 2);
      for (TextField field : TextFields) panels.SetText(slot, field, "5");
    }
    // The child reports its outcome as exit text; a death from the file-size signal would show up
    // as a different ChildResult.
    const ChildResult result = RunInChild([&] {
      const rlimit limit{c.limit, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        Process::SaveSavestate(file, panels);
        return "saved";
      } catch (const Failure& failure) {
        return failure.kind() == FailureKind::FileAccess && std::string(failure.what()).find(file) != std::string::npos
                   ? "failed"
                   : "failed without naming the file";
      }
    });
    EXPECT_EQ(result, ChildResult::Exited("failed"));
    // The parent then checks that the child wrote none of the file, not even the fields that fit
    // under the limit.
    EXPECT_EQ(ReadFile(file), original);
  }
}

}  // namespace
}  // namespace savestate::tests
