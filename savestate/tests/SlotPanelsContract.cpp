/*
 * Contract tests that every SlotPanels implementation must pass, run once per implementation the
 * suite is instantiated with. Each test gets a fresh panels object from the fixture's SetUp, so no
 * state carries over between tests. The tests cover selecting and clearing a person, the per-slot
 * text fields, and a load then save through Process. The only place implementations may differ is
 * experience beyond its range, where the parameter's clampsExperience flag picks which text to
 * expect.
 */
#include "SlotPanelsContract.h"

#include <map>

#include "SavestateFixture.h"
#include "savestate/Process.h"

namespace savestate::tests {
namespace {

TEST_P(SlotPanelsContract, StartsWithNoPersonAndEmptyTexts) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    EXPECT_EQ(panels().PersonText(slot), "");
    for (TextField field : TextFields) EXPECT_EQ(panels().Text(slot, field), "");
  }
}

TEST_P(SlotPanelsContract, SelectedPersonShowsTheEntryOfThatCode) {
  for (int code = 0; code < PersonCount; ++code) {
    // The codes wrap around the slots, so a slot chosen again must show the newer code's entry
    // rather than keep the older one.
    const int slot = code % SlotCount;
    panels().SelectPerson(slot, code);
    EXPECT_EQ(panels().PersonText(slot), PersonList[code]);
  }
}

// Each code without an entry must throw an InvalidSelection failure. Slot 2 must keep showing code
// 7, which was selected first, and slot 3, never selected, must stay empty.
TEST_P(SlotPanelsContract, CodeWithoutEntryFailsAndKeepsTheSelection) {
  panels().SelectPerson(2, 7);
  for (int code : {12, 13, 255}) {
    try {
      panels().SelectPerson(2, code);
      ADD_FAILURE() << "code " << code << " was accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::InvalidSelection);
    }
    EXPECT_EQ(panels().PersonText(2), "7-Gar Tol Vey");
    EXPECT_THROW(panels().SelectPerson(3, code), Failure);
    EXPECT_EQ(panels().PersonText(3), "");
  }
}

TEST_P(SlotPanelsContract, ClearPersonLeavesNoSelection) {
  panels().SelectPerson(8, 11);
  panels().ClearPerson(8);
  EXPECT_EQ(panels().PersonText(8), "");
}

TEST_P(SlotPanelsContract, TextsAreKeptWholePerSlotAndField) {
  // Longer than what the user may type into the field: text the program sets is kept whole.
  const std::map<TextField, std::string> texts{
      {TextField::Level, "255"}, {TextField::HP, "65535"}, {TextField::Ki, "abc"}, {TextField::Experience, "12345"}};
  // Every cell first gets the same text, then one cell is overwritten. An implementation that
  // shares storage between slots or fields then shows "7" somewhere else as well.
  for (int slot = 0; slot < SlotCount; ++slot)
    for (const auto& [field, text] : texts) panels().SetText(slot, field, text);
  panels().SetText(4, TextField::HP, "7");
  for (int slot = 0; slot < SlotCount; ++slot)
    for (const auto& [field, text] : texts) {
      const bool changed = slot == 4 && field == TextField::HP;
      EXPECT_EQ(panels().Text(slot, field), changed ? "7" : text) << SlotName(slot) << " " << FieldName(field);
    }
}

TEST_P(SlotPanelsContract, ExperienceBeyondItsRangeIsKeptOrClampedAsTheImplementationSays) {
  panels().SetText(5, TextField::Experience, "99999");
  // HP gets the same out-of-range text, because only experience may be clamped. HP must come back
  // exactly as given.
  panels().SetText(5, TextField::HP, "99999");
  EXPECT_EQ(panels().Text(5, TextField::Experience), GetParam().clampsExperience ? "65535" : "99999");
  EXPECT_EQ(panels().Text(5, TextField::HP), "99999");
}

TEST_P(SlotPanelsContract, LoadThenSaveRoundTripsThroughThePanels) {
  TempFolder folder;
  const std::string file = folder.File("party.fc0");
  // The filler around the records is random, so the byte comparison after the save catches any
  // byte the save rewrites outside slot 2's record.
  Bytes bytes = RandomBytes(2048, 17);
  // For slot s the record is: person s+1, level 10*s, HP 100+s, Ki 0x8234 and experience 65535-s.
  // So slot 3's level reads "30" and slot 8's experience reads "65527".
  for (int slot = 0; slot < SlotCount; ++slot)
    PutRecord(bytes, slot,
              {static_cast<std::uint8_t>(slot + 1), static_cast<std::uint8_t>(10 * slot),
               static_cast<std::uint16_t>(100 + slot), 0x8234, static_cast<std::uint16_t>(65535 - slot)});
  WriteFile(file, bytes);

  Process::LoadSavestate(file, panels());
  EXPECT_EQ(panels().PersonText(0), "1-Arlo");
  EXPECT_EQ(panels().Text(3, TextField::Level), "30");
  EXPECT_EQ(panels().Text(5, TextField::HP), "105");
  // 0x8234 is 33332, with its top bit set, so the text must treat Ki as unsigned.
  EXPECT_EQ(panels().Text(6, TextField::Ki), "33332");
  EXPECT_EQ(panels().Text(8, TextField::Experience), "65527");

  panels().SelectPerson(2, 10);
  panels().SetText(2, TextField::Experience, "300");
  Process::SaveSavestate(file, panels());
  // The expected file is the original bytes with only slot 2's record replaced. Its HP 102 and Ki
  // are the loaded values, since only the person and experience were edited.
  PutRecord(bytes, 2, {10, 20, 102, 0x8234, 300});
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_EQ(panels().Text(2, TextField::Experience), "300");
}

}  // namespace
}  // namespace savestate::tests
