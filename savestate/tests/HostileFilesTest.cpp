// Files that are not what a savestate should be, and files that change between a load and
// a save. Each load and each save either gives the correct result or a file-access failure
// that names the file; none hangs or crashes, a failed load leaves the panels as they were
// and a failed save leaves the file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "SavestateFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace savestate::tests {
namespace {

namespace fs = std::filesystem;
using Party = std::array<Record, SlotCount>;

constexpr std::size_t TableEnd = TableLastPosition;  // the least size of a saved file
constexpr std::size_t HeadSize = 4096;               // what is compared of a file's start

const Party SavedParty = {{{1, 10, 100, 200, 300},
                           {2, 20, 0xFFFF, 0x8234, 1},
                           {3, 30, 300, 0, 65534},
                           {4, 40, 7, 8, 9},
                           {5, 50, 1000, 2000, 3000},
                           {11, 255, 0, 1, 2},
                           {0, 0, 0, 0, 0},
                           {7, 70, 12345, 23456, 34567},
                           {10, 99, 256, 255, 0x7FFF}}};
const Party ZeroParty{};

// The edit made between load and save, and the party it turns `loaded` into.
constexpr int EditedSlot = 4;
constexpr std::uint8_t EditedLevel = 42;
Party Edited(Party party) {
  party[EditedSlot].level = EditedLevel;
  return party;
}

Bytes WithParty(Bytes bytes, const Party& party) {
  for (int slot = 0; slot < SlotCount; ++slot) PutRecord(bytes, slot, party[slot]);
  return bytes;
}

// The first HeadSize bytes of a file (all of a smaller one), and its size.
struct FileStart {
  Bytes head;
  std::uintmax_t size = 0;
  friend bool operator==(const FileStart&, const FileStart&) = default;
};

FileStart StartOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  Bytes head(HeadSize);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return {head, fs::file_size(name)};
}

// What a successful save leaves: the file as it was, grown to hold the table, with the
// panels' party in its fields.
FileStart AfterSave(const FileStart& before, const Party& party) {
  Bytes head = before.head;
  if (head.size() < TableEnd) head.resize(TableEnd, 0);
  return {WithParty(head, party), std::max<std::uintmax_t>(before.size, TableEnd)};
}

void ExpectSamePanels(const SlotPanels& panels, const SlotPanels& expected) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    EXPECT_EQ(panels.PersonText(slot), expected.PersonText(slot)) << SlotName(slot);
    for (TextField field : TextFields)
      EXPECT_EQ(panels.Text(slot, field), expected.Text(slot, field)) << SlotName(slot) << ' ' << FieldName(field);
  }
}

MemorySlotPanels Showing(const Party& party) {
  MemorySlotPanels panels;
  EnterParty(panels, party);
  return panels;
}

// Panels showing values no file in these tests holds, as if another file had been loaded.
MemorySlotPanels StalePanels() {
  MemorySlotPanels panels;
  for (int slot = 0; slot < SlotCount; ++slot) {
    panels.SelectPerson(slot, 9);
    for (TextField field : TextFields) panels.SetText(slot, field, "77");
  }
  return panels;
}

void ExpectFileAccessFailure(const std::function<void()>& step, const std::string& name) {
  try {
    step();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::FileAccess);
    EXPECT_NE(std::string(failure.what()).find('"' + name + '"'), std::string::npos) << failure.what();
  }
}

// Ends the test program, as a failure, instead of letting a step that waits hang the run.
class HangGuard {
public:
  HangGuard() { ::alarm(30); }
  ~HangGuard() { ::alarm(0); }
};

std::string SavedPartyFile(const std::string& name) {
  WriteFile(name, WithParty(RandomBytes(2048, 7), SavedParty));
  return name;
}

// A file of 1 GiB, all holes but the party table.
std::string SparseFile(const std::string& name) {
  SavedPartyFile(name);
  fs::resize_file(name, std::uintmax_t{1} << 30);
  return name;
}

enum class Outcome { Succeeds, FileAccessFailure };

struct HostileCase {
  const char* name;
  std::function<std::string(const TempFolder&)> make;  // returns the file name to use
  Outcome load;
  Party loaded;  // what a successful load shows
  std::function<void(const std::string&)> betweenLoadAndSave;
  Outcome save;
};

std::string CaseName(const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; }
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const HostileCase Cases[] = {
    {"FolderThatDoesNotExist", [](const TempFolder& f) { return f.File("missing/party.fc0"); },
     Outcome::FileAccessFailure, {}, {}, Outcome::FileAccessFailure},
    {"Directory",
     [](const TempFolder& f) {
       fs::create_directory(f.File("folder.fc0"));
       return f.File("folder.fc0");
     },
     Outcome::FileAccessFailure, {}, {}, Outcome::FileAccessFailure},
    {"Fifo",
     [](const TempFolder& f) {
       EXPECT_EQ(::mkfifo(f.File("pipe.fc0").c_str(), 0666), 0);
       return f.File("pipe.fc0");
     },
     Outcome::FileAccessFailure, {}, {}, Outcome::FileAccessFailure},
    {"DevZero", [](const TempFolder&) { return std::string("/dev/zero"); }, Outcome::FileAccessFailure, {}, {},
     Outcome::FileAccessFailure},
    {"ReadOnlyFile",
     [](const TempFolder& f) {
       SavedPartyFile(f.File("party.fc0"));
       fs::permissions(f.File("party.fc0"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       return f.File("party.fc0");
     },
     Outcome::Succeeds, SavedParty, {}, Outcome::FileAccessFailure},
    {"EmptyFile",
     [](const TempFolder& f) {
       WriteFile(f.File("empty.fc0"), {});
       return f.File("empty.fc0");
     },
     Outcome::Succeeds, ZeroParty, {}, Outcome::Succeeds},
    {"FileEndingInsideAWord",
     [](const TempFolder& f) {
       // Ends after the low byte of slot 0's HP: the missing high byte reads as 0.
       Bytes bytes = WithParty({}, {{{3, 40, 0xAB, 0, 0}}});
       bytes.resize(static_cast<std::size_t>(Position(0, SlotField::HP)));
       WriteFile(f.File("short.fc0"), bytes);
       return f.File("short.fc0");
     },
     Outcome::Succeeds, {{{3, 40, 0xAB, 0, 0}}}, {}, Outcome::Succeeds},
    {"SparseFileOf1GiB", [](const TempFolder& f) { return SparseFile(f.File("sparse.fc0")); }, Outcome::Succeeds,
     SavedParty, {}, Outcome::Succeeds},
    {"SymlinkToASavestate",
     [](const TempFolder& f) {
       fs::create_symlink(SavedPartyFile(f.File("target.fc0")), f.File("link.fc0"));
       return f.File("link.fc0");
     },
     Outcome::Succeeds, SavedParty, {}, Outcome::Succeeds},
    {"DeletedBetweenLoadAndSave", [](const TempFolder& f) { return SavedPartyFile(f.File("party.fc0")); },
     Outcome::Succeeds, SavedParty, [](const std::string& name) { fs::remove(name); }, Outcome::Succeeds},
    {"MadeReadOnlyBetweenLoadAndSave", [](const TempFolder& f) { return SavedPartyFile(f.File("party.fc0")); },
     Outcome::Succeeds, SavedParty,
     [](const std::string& name) { fs::permissions(name, fs::perms::owner_read); }, Outcome::FileAccessFailure},
    {"NameWithSpacesAndNonAscii",
     [](const TempFolder& f) { return SavedPartyFile(f.File("Party of Ünna – Ωmega 1.fc0")); }, Outcome::Succeeds,
     SavedParty, {}, Outcome::Succeeds},
};
// clang-format on

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, GiveACorrectResultOrAFileAccessFailure) {
  const HostileCase& c = GetParam();
  TempFolder folder;
  const Unprivileged unprivileged;  // so that file permissions apply when run as root
  const HangGuard hangGuard;
  const std::string name = c.make(folder);
  MemorySlotPanels panels = StalePanels();

  if (c.load == Outcome::Succeeds) {
    Process::LoadSavestate(name, panels);
    ExpectSamePanels(panels, Showing(c.loaded));
  } else {
    ExpectFileAccessFailure([&] { Process::LoadSavestate(name, panels); }, name);
    ExpectSamePanels(panels, StalePanels());
  }

  if (c.betweenLoadAndSave) c.betweenLoadAndSave(name);
  panels.SetText(EditedSlot, TextField::Level, std::to_string(EditedLevel));
  const MemorySlotPanels edited = panels;
  const fs::file_status status = fs::symlink_status(name);
  const bool regular = fs::is_regular_file(fs::status(name));
  const FileStart before = regular ? StartOf(name) : FileStart{};

  if (c.save == Outcome::Succeeds) {
    Process::SaveSavestate(name, panels);
    const Party saved = Edited(c.loaded);
    EXPECT_EQ(StartOf(name), AfterSave(before, saved));
    ExpectSamePanels(panels, Showing(saved));
  } else {
    ExpectFileAccessFailure([&] { Process::SaveSavestate(name, panels); }, name);
    ExpectSamePanels(panels, edited);
    if (regular) {
      EXPECT_EQ(StartOf(name), before);
    }
  }
  // The save never replaces what the name stands for: a link stays a link, a FIFO a FIFO;
  // only a name that was gone comes back, as a regular file.
  const bool created = status.type() == fs::file_type::not_found && c.save == Outcome::Succeeds;
  EXPECT_EQ(fs::symlink_status(name).type(), created ? fs::file_type::regular : status.type());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(Cases), CaseName);

}  // namespace
}  // namespace savestate::tests
