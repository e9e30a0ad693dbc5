// FCEUX savestates beyond what every format shares: the bytes after a compressed stream,
// the fixed place of a classic file that cannot be walked, and the replacement of a
// compressed file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ExpectFailure.h"
#include "FceLayoutFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace savestate::tests {
namespace {

namespace fs = std::filesystem;

constexpr Record Party[SlotCount] = {{1, 10, 100, 20, 300},   {2, 20, 200, 40, 0xFFFF}, {3, 30, 0x8234, 60, 900},
                                     {4, 40, 400, 80, 1200},  {5, 50, 500, 100, 1500},  {6, 60, 600, 120, 1800},
                                     {7, 70, 700, 140, 2100}, {8, 80, 800, 160, 2400},  {11, 99, 999, 180, 2700}};

class FceLayout : public ::testing::Test {
protected:
  TempFolder folder;
  const std::string file = folder.File("game.fc0");
  MemorySlotPanels panels;
};

TEST_F(FceLayout, SavingACompressedStateKeepsTheBytesAfterItsStoredData) {
  Bytes original = FcsxState(Sections(RamWithParty(Party, 3), {}, 3), 6);
  const Bytes trailing{'t', 'a', 'i', 'l'};
  original.insert(original.end(), trailing.begin(), trailing.end());
  WriteFile(file, original);
  Process::LoadSavestate(file, panels);
  panels.SetText(4, TextField::Ki, "1");
  Process::SaveSavestate(file, panels);

  const Bytes saved = ReadFile(file);
  EXPECT_EQ(ReadFcsx(saved).storedSize, saved.size() - 16 - trailing.size());
  EXPECT_TRUE(std::equal(trailing.begin(), trailing.end(), saved.end() - 4));
  EXPECT_EQ(panels.Text(4, TextField::Ki), "1");
}

// A classic file whose sections cannot be walked is read at the table's fixed place. Its
// RAM, with the data bank register before it, would put the table 9 bytes further on.
TEST_F(FceLayout, ClassicStateWithoutWalkableSectionsUsesTheFixedPlace) {
  for (const char* damage : {"sections cut short", "no RAM sub-chunk"}) {
    SCOPED_TRACE(damage);
    Bytes bytes = ClassicState(Sections(RamWithParty(Party, 5), {CpuLayout::WithDataBank}, 5));
    if (std::string(damage) == "no RAM sub-chunk") bytes[RamOffset(bytes) - 6] = 'N';
    else bytes.resize(2000);
    for (int slot = 0; slot < SlotCount; ++slot) PutRecord(bytes, slot, Party[8 - slot]);
    WriteFile(file, bytes);
    Process::LoadSavestate(file, panels);
    EXPECT_EQ(panels.PersonText(0), PersonList[Party[8].person]);
    EXPECT_EQ(panels.Text(8, TextField::HP), std::to_string(Party[0].hp));
  }
}

// A compressed savestate is replaced whole: the new file keeps the old one's permission
// bits, and a symbolic link to it stays a link.
TEST_F(FceLayout, ReplacingACompressedStateKeepsPermissionsAndLinks) {
  const Bytes original = FcsxState(Sections(RamWithParty(Party, 4), {}, 4), 9);
  const std::string target = folder.File("target.fc0");
  WriteFile(target, original);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, file);

  Process::LoadSavestate(file, panels);
  panels.SetText(3, TextField::Level, "77");
  Process::SaveSavestate(file, panels);

  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_NE(ReadFile(target), original);
  EXPECT_EQ(panels.Text(3, TextField::Level), "77");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST_F(FceLayout, FailedReplacementLeavesTheStateAndNoTemporaryFile) {
  const Bytes original = FcsxState(Sections(RamWithParty(Party, 4), {}, 4), 9);
  WriteFile(file, original);
  Process::LoadSavestate(file, panels);
  panels.SetText(3, TextField::Level, "77");
  {
    FileSizeLimit limit(original.size() / 2);  // the new file cannot be written whole
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file));
  }
  EXPECT_EQ(ReadFile(file), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(panels.Text(3, TextField::Level), "77");
}

}  // namespace
}  // namespace savestate::tests
