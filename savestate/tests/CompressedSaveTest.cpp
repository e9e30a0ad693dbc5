// What a save of a compressed savestate keeps as it was stored besides the decoded data.
// Mednafen's gzip as other tools leave it (several members, fields in the header, bytes
// after the last member): the data is written as one member under the first member's
// header, and the bytes after the last member stay. RZIP: every chunk whose data did not
// change, and the bytes after the last chunk.
#include <gtest/gtest.h>

#include <vector>

#include "FormatFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace savestate::tests {
namespace {

struct GzipCase {
  const char* name;
  bool headerFields;
  int members;
  Bytes after;
};
void PrintTo(const GzipCase& gzipCase, std::ostream* out) { *out << gzipCase.name; }

const GzipCase Cases[] = {
    {"OneMemberWithEveryHeaderField", true, 1, {}},
    {"ThreeMembersAndZeros", false, 3, Bytes(512, 0)},
    {"TwoMembersWithHeaderFieldsAndBytesOfAnotherKind", true, 2, GzipTrailingBytes()},
};

// Loads `file`, changes the HP of the last slot from 900 to 901, saves and loads it again.
void EditLastHp(const std::string& file) {
  MemorySlotPanels panels;
  Process::LoadSavestate(file, panels);
  ASSERT_EQ(panels.Text(8, TextField::HP), "900");
  panels.SetText(8, TextField::HP, "901");
  Process::SaveSavestate(file, panels);
  MemorySlotPanels reloaded;
  Process::LoadSavestate(file, reloaded);
  EXPECT_EQ(reloaded.Text(8, TextField::HP), "901");
}

constexpr Record Party[SlotCount] = {{1, 10, 100, 20, 300}, {2, 20, 200, 40, 400}, {3, 30, 300, 60, 500},
                                     {4, 40, 400, 80, 600}, {5, 50, 500, 100, 700}, {6, 60, 600, 120, 800},
                                     {7, 70, 700, 140, 900}, {8, 80, 800, 160, 1000}, {9, 90, 900, 180, 1100}};

class MednafenGzip : public ::testing::TestWithParam<GzipCase> {};

TEST_P(MednafenGzip, SaveKeepsTheFirstHeaderAndTheBytesAfterTheLastMember) {
  const GzipCase& gzipCase = GetParam();
  TempFolder folder;
  const std::string file = folder.File("game.0123456789abcdef0123456789abcdef.mc0");
  const Bytes header = GzipHeader(gzipCase.headerFields);
  const Bytes original = MednafenMembers(RamWithParty(Party, 3), header, gzipCase.members, gzipCase.after);
  WriteFile(file, original);
  EditLastHp(file);

  const Bytes saved = ReadFile(file);
  ASSERT_GT(saved.size(), header.size() + gzipCase.after.size());
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  const auto after = saved.end() - static_cast<std::ptrdiff_t>(gzipCase.after.size());
  EXPECT_EQ(Bytes(after, saved.end()), gzipCase.after);
  // One member up to those bytes, which holds the whole state with the new value.
  const Bytes state = Inflate(ByteView(saved).first(saved.size() - gzipCase.after.size()), true);
  EXPECT_EQ(state, ReadMednafen(saved).bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, MednafenGzip, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The size and stream of each RZIP chunk, as stored, up to the `after` bytes at the end.
std::vector<Bytes> RzipChunks(const Bytes& file, std::size_t after) {
  std::vector<Bytes> chunks;
  for (Cursor at(file, 20); at.Left() > after;) {
    const std::size_t from = at.At();
    at.Take(at.U32("a chunk's size"), "a chunk");
    chunks.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(from), file.begin() + static_cast<std::ptrdiff_t>(at.At()));
  }
  return chunks;
}

TEST(RzipSave, RewritesOnlyTheChunksWhoseDataChanged) {
  TempFolder folder;
  const std::string file = folder.File("game.state");
  const Bytes after{'t', 'a', 'i', 'l'};
  // Deflated at level 1, where a save deflates at zlib's default level.
  Bytes original = Rzip(Rastate(Nestopia(RamWithParty(Party, 3), false)), 1024, 1);
  Append(original, after);
  WriteFile(file, original);
  EditLastHp(file);

  const Bytes saved = ReadFile(file);
  EXPECT_EQ(Bytes(saved.end() - static_cast<std::ptrdiff_t>(after.size()), saved.end()), after);
  const std::vector<Bytes> before = RzipChunks(original, after.size());
  const std::vector<Bytes> now = RzipChunks(saved, after.size());
  ASSERT_EQ(now.size(), before.size());
  std::size_t rewritten = 0;
  for (std::size_t chunk = 0; chunk < now.size(); ++chunk)
    if (now[chunk] != before[chunk]) {
      ++rewritten;
      EXPECT_TRUE(Inflate(ByteView(now[chunk]).subspan(4)) != Inflate(ByteView(before[chunk]).subspan(4)))
          << "chunk " << chunk << " was deflated again, though its data did not change";
    }
  EXPECT_EQ(rewritten, 1u);  // the chunk that holds the changed HP
}

}  // namespace
}  // namespace savestate::tests
