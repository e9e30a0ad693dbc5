// Files that are no savestate the editor can edit, and files that merely begin as one might:
// zlib data of every window size, with or without a preset dictionary, is refused by load and
// save and left alone; bytes that pass as a zlib header but do not inflate, and short files,
// keep the party at its fixed place as any file that nothing recognises.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "ExpectFailure.h"
#include "FormatFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"
#include "savestate/formats/Format.h"

namespace savestate::tests {
namespace {

using namespace std::string_view_literals;

constexpr Record Party[SlotCount] = {{1, 10, 100, 20, 300}, {2, 20, 200, 40, 500},  {3, 30, 300, 60, 700},
                                     {4, 40, 400, 80, 900}, {5, 50, 500, 99, 1100}, {6, 60, 600, 7, 1300},
                                     {7, 70, 700, 8, 1500}, {8, 80, 800, 9, 1700},  {9, 90, 900, 10, 1900}};
constexpr std::string_view ZlibRefusal = "it is zlib-compressed data that holds no savestate the editor knows";

class OtherFiles : public ::testing::Test {
protected:
  TempFolder folder;
  const std::string file = folder.File("game.sav");
  MemorySlotPanels panels;

  // Load and save both refuse the file, saying `says`, and leave it byte for byte as it was.
  void ExpectRefused(const Bytes& bytes, std::string_view says) {
    WriteFile(file, bytes);
    panels.SetText(0, TextField::Level, "12");
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::LoadSavestate(file, panels); }, file, std::string(says)));
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, std::string(says)));
    EXPECT_EQ(panels.Text(0, TextField::Level), "12");
    EXPECT_EQ(ReadFile(file), bytes);
  }

  // The file loads with the party at its fixed place, and a save writes only its fields there.
  void ExpectEditedAtTheFixedPlace(const Bytes& bytes) {
    WriteFile(file, bytes);
    Process::LoadSavestate(file, panels);
    EXPECT_EQ(panels.Text(2, TextField::HP), "300");
    panels.SetText(2, TextField::HP, "301");
    Process::SaveSavestate(file, panels);
    Bytes expected = bytes;
    PutRecord(expected, 2, {3, 30, 301, 60, 700});
    EXPECT_EQ(ReadFile(file), expected);
  }
};

struct ZlibCase {
  const char* name;
  int level;
  int windowBits;
  bool presetDictionary;
};

TEST_F(OtherFiles, ZlibDataOfEveryWindowSizeAndWithAPresetDictionaryIsRefused) {
  // clang-format off
  const ZlibCase cases[] = {
      {"level 1", 1, 15, false},  {"level 2", 2, 15, false}, {"level 6", 6, 15, false}, {"level 9", 9, 15, false},
      {"256-byte window", 6, 8, false}, {"512-byte window", 6, 9, false}, {"1 KiB window", 6, 10, false},
      {"2 KiB window", 6, 11, false}, {"4 KiB window", 6, 12, false}, {"8 KiB window", 6, 13, false},
      {"16 KiB window", 6, 14, false},
      {"preset dictionary", 6, 15, true}, {"preset dictionary, 512-byte window", 1, 9, true},
  };
  // clang-format on
  const Bytes ram = RamWithParty(Party, 5);
  const Bytes dictionary = RandomBytes(300, 6);
  for (const ZlibCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = ZlibStream(ram, c.level, c.windowBits, c.presetDictionary ? dictionary : Bytes{});
    ASSERT_EQ(stream[0] >> 4, c.windowBits - 8);
    ASSERT_EQ((stream[1] & 0x20) != 0, c.presetDictionary);
    ExpectRefused(stream, ZlibRefusal);
  }
}

TEST_F(OtherFiles, BytesThatPassAsAZlibHeaderButDoNotInflateKeepTheFixedPlace) {
  // A byte 0xFF after the header starts a block of a type deflate does not have.
  const std::string_view starts[] = {
      "\x78\x01\xFF"sv,
      "\x78\x9C\xFF"sv,
      "\x48\x89\xFF"sv,
      "\x08\x1D\xFF"sv,
      "\x78\xBB\x01\x02\x03\x04\xFF"sv,  // a preset dictionary's id, then no deflate data
      "\x78\x01\x00\x05\x00\x05\x00"sv,  // a stored block whose two lengths disagree
  };
  for (const std::string_view start : starts) {
    SCOPED_TRACE(::testing::PrintToString(start));
    Bytes bytes = RandomBytes(2048, 7);
    std::copy(start.begin(), start.end(), bytes.begin());
    for (int slot = 0; slot < SlotCount; ++slot) PutRecord(bytes, slot, Party[slot]);
    ExpectEditedAtTheFixedPlace(bytes);
  }
}

// A file shorter than the bytes a kind is known by is judged by its bytes, or else as a save
// that grows it leaves it, padded with zeros.
TEST_F(OtherFiles, AShortFileIsJudgedAsASaveWouldGrowIt) {
  ExpectRefused(Bytes{'N', 'E', 'S', 0x1a}, "it is an NES game image (iNES), not a savestate");
  ExpectRefused(Bytes{'R', 'a', 'r', '!', 0x1a, 0x07}, "it is a RAR archive, not a savestate");
  // A zlib header alone has begun no data, and zeros after it do not inflate.
  for (const Bytes& bytes : {Bytes{}, Bytes{0x78}, Bytes{0x78, 0x9C}, Bytes{'P', 'K'}, Bytes{'B', 'M'}}) {
    SCOPED_TRACE(bytes.size());
    WriteFile(file, bytes);
    Process::LoadSavestate(file, panels);
    Process::SaveSavestate(file, panels);
    Bytes grown = bytes;
    grown.resize(TableLastPosition, 0);
    EXPECT_EQ(ReadFile(file), grown);
  }
}

// Beginnings of every file of the fixture, shorter than the bytes a format is judged by:
// refused by both load and save, or else loaded, and loaded again as a save grows it (with
// zeros to the end of the party, as AShortFileIsJudgedAsASaveWouldGrowIt saves them).
TEST_F(OtherFiles, AShortFileThatLoadsIsNeverRefusedOnceASaveHasGrownIt) {
  const Bytes ram = RamWithParty(Party, 8);
  std::set<Bytes> beginnings;
  // Every size up to past the longest signature, then a few that cut compressed streams.
  const auto addBeginnings = [&](const Bytes& whole) {
    for (std::size_t size = 1; size < ClaimSize && size <= whole.size(); size += size < 20 ? 1 : 7)
      beginnings.emplace(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
  };
  for (const Variant& variant : Variants()) addBeginnings(variant.write(ram));
  for (const RefusedKind& kind : RefusedKinds()) addBeginnings(kind.write(ram));
  for (const Bytes& bytes : beginnings) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    WriteFile(file, bytes);
    try {
      Process::LoadSavestate(file, panels);
    } catch (const Failure&) {
      EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file));
      EXPECT_EQ(ReadFile(file), bytes);
      continue;
    }
    Bytes grown = bytes;
    grown.resize(TableLastPosition, 0);
    WriteFile(file, grown);
    EXPECT_NO_THROW(Process::LoadSavestate(file, panels));
  }
}

}  // namespace
}  // namespace savestate::tests
