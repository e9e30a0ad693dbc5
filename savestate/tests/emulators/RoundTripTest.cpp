// The round trip on the real emulators, one row per emulator and kind of state: the
// emulator runs the test ROM and saves a state; the core loads it and shows the party the
// ROM wrote; the nine slots are edited, extremes included, and saved; the emulator loads
// that file, runs, and saves again; in that state the game's mirror at $0600 shows the
// edited party and every other RAM byte is as before. A damaged copy of each state is
// refused, by load and by save, and left as it was; so is a picture the emulator writes
// beside its state.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleRam.h"
#include "SavestateFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

namespace savestate::tests::emulators {
namespace {

namespace fs = std::filesystem;

struct Row {
  std::string_view name;       // the test's name
  std::string_view emulator;   // the driver: drivers/<emulator>.sh
  std::string_view variant;    // which kind of state the driver makes
  std::string_view extension;  // the emulator's own name ending
  bool compressed;             // whether a byte flipped in the middle of the file must break it
  std::string_view beside = {};  // the ending of a file the emulator writes beside the state
};

// clang-format off
constexpr Row Rows[] = {
    {"FceuxCompressed",       "fceux",     "compressed",   ".fc0",   true},
    {"FceuxUncompressed",     "fceux",     "uncompressed", ".fc0",   false},
    {"RetroArchRzip",         "retroarch", "rzip",         ".state", true},
    {"RetroArchUncompressed", "retroarch", "uncompressed", ".state", false},
    {"RetroArchThumbnail",    "retroarch", "thumbnail",    ".state", true, ".png"},
    {"Nestopia",              "nestopia",  "default",      ".nst",   false},
    {"MednafenGzip",          "mednafen",  "gzip",         ".mc0",   true},
    {"MednafenUncompressed",  "mednafen",  "uncompressed", ".mc0",   false},
};
// clang-format on

// The live processes in session `session`: what a driver left behind.
std::vector<std::string> ProcessesInSession(pid_t session) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp session ...
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0, group = 0, itsSession = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group, &itsSession) != 4) continue;
    if (itsSession == session && state != 'Z')
      found.push_back(name + " " + line.substr(line.find('('), close - line.find('(') + 1));
  }
  return found;
}

// Runs the driver in a session of its own, so that whatever it starts can be found after
// it ends; returns how long it took. Fails the test when it fails or leaves a process.
double Drive(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/bin/bash", ORVO_DRIVE_EMULATOR};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  ::setenv("ORVO_REFRESH_RATE_LIBRARY", ORVO_REFRESH_RATE_LIBRARY, 1);
  ::setenv("ORVO_STATE_CHECK", ORVO_STATE_CHECK, 1);
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  EXPECT_GT(child, 0);
  // Waited for but not reaped yet: while the driver is a zombie, no other process can get its
  // id, so the session's id names its processes alone.
  siginfo_t ended{};
  ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto left = ProcessesInSession(child);
  for (const auto& process : left) ::kill(std::stoi(process), SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(left.empty()) << "the driver left processes behind: " << testing::PrintToString(left);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the driver failed: " << testing::PrintToString(arguments) << " (status " << status << ")";
  return seconds;
}

class EmulatorRoundTrip : public testing::TestWithParam<Row> {
protected:
  void SetUp() override {
    const Row& row = GetParam();
    work_ = fs::path(ORVO_EMULATOR_RUNS) / std::string(row.name);
    fs::remove_all(work_);
    fs::create_directories(work_);
  }

  std::string File(std::string_view stem) const {
    return (work_ / (std::string(stem) + std::string(GetParam().extension))).string();
  }
  std::string Run(std::string_view name) const { return (work_ / std::string(name)).string(); }

  fs::path work_;
};

void ExpectPartyOfRom(const MemorySlotPanels& panels) {
  const Bytes table = RomTable();
  for (int slot = 0; slot < SlotCount; ++slot) {
    const std::uint8_t* record = &table[static_cast<std::size_t>(slot * SlotStride)];
    const auto word = [&](int at) { return std::to_string(record[at] | record[at + 1] << 8); };
    SCOPED_TRACE("slot " + SlotName(slot));
    EXPECT_EQ(panels.PersonText(slot), PersonList.at(record[0]));
    EXPECT_EQ(panels.Text(slot, TextField::Level), std::to_string(record[1]));
    EXPECT_EQ(panels.Text(slot, TextField::HP), word(2));
    EXPECT_EQ(panels.Text(slot, TextField::Ki), word(4));
    EXPECT_EQ(panels.Text(slot, TextField::Experience), word(6));
  }
}

// Load and save both refuse `damaged` with a file-access failure, whose message holds `says`;
// the panels keep their values and the file stays as it was.
void ExpectRefused(const std::string& damaged, std::string_view how, std::string_view says = {}) {
  SCOPED_TRACE(std::string(how));
  const Bytes before = ReadFile(damaged);
  MemorySlotPanels panels;
  EnterParty(panels, PartyEdits());
  const auto shown = PanelValues(panels);
  try {
    Process::LoadSavestate(damaged, panels);
    ADD_FAILURE() << "the load took " << damaged;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::FileAccess) << failure.what();
    EXPECT_NE(std::string_view(failure.what()).find(says), std::string_view::npos) << failure.what();
    std::printf("%s: the load says: %s\n", std::string(how).c_str(), failure.what());
  }
  EXPECT_EQ(PanelValues(panels), shown) << "the failed load changed the panels";
  try {
    Process::SaveSavestate(damaged, panels);
    ADD_FAILURE() << "the save wrote into " << damaged;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::FileAccess) << failure.what();
  }
  EXPECT_EQ(ReadFile(damaged), before) << damaged << " changed";
}

TEST_P(EmulatorRoundTrip, EditedPartyReachesTheGame) {
  const Row& row = GetParam();
  const std::string emulator(row.emulator), variant(row.variant);
  const std::string written = File("written"), edited = File("edited"), reloaded = File("reloaded");

  // The emulator writes a state of the ROM; the reader finds the RAM the ROM left.
  const double saveSeconds = Drive({emulator, variant, ORVO_TEST_ROM, Run("save"), "save", written});
  ASSERT_TRUE(fs::exists(written));
  const FoundRam first = ReadConsoleRam(written);
  ASSERT_EQ(FirstDifference(first.ram, ExpectedRam()), "") << "the RAM found " << Where(first);

  // The core shows the party the ROM wrote, takes the edits and saves them.
  fs::copy_file(written, edited);
  MemorySlotPanels panels;
  Process::LoadSavestate(edited, panels);
  ExpectPartyOfRom(panels);
  EnterParty(panels, PartyEdits());
  Process::SaveSavestate(edited, panels);
  const Bytes editedTable = EditedTable(RomTable(), PartyEdits());
  const FoundRam saved = ReadConsoleRam(edited);
  ASSERT_EQ(FirstDifference(saved.ram, RamWith(editedTable, RomTable())), "") << "after the editor's save";

  // A damaged copy is refused and left alone.
  const Bytes bytes = ReadFile(written);
  const std::string cut = File("cut");
  WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
  ExpectRefused(cut, "cut to half its size");
  if (row.compressed) {
    Bytes damaged = bytes;
    damaged[damaged.size() / 2] ^= 0xFF;
    const std::string flipped = File("flipped");
    WriteFile(flipped, damaged);
    ExpectRefused(flipped, "a byte of the compressed data flipped");
  }

  // What the emulator wrote beside the state, a thumbnail, is no savestate: never written.
  if (!row.beside.empty()) {
    const std::string beside = written + std::string(row.beside);
    ASSERT_TRUE(fs::exists(beside)) << "the emulator wrote no " << beside;
    ExpectRefused(beside, "the file the emulator wrote beside its state", "it is a PNG image, not a savestate");
  }

  // The emulator loads the edited file, runs and saves: the game copied the edited party.
  const double reloadSeconds = Drive({emulator, variant, ORVO_TEST_ROM, Run("reload"), "reload", edited, reloaded});
  ASSERT_TRUE(fs::exists(reloaded));
  const FoundRam last = ReadConsoleRam(reloaded);
  EXPECT_EQ(FirstDifference(last.ram, RamWith(editedTable, editedTable)), "")
      << "the state saved after loading the edited one, RAM " << Where(last);

  std::printf(
      "%s: %s; written %zu bytes, RAM %s; edited %zu bytes, RAM %s; reloaded %zu bytes, RAM %s; "
      "emulator runs %.1f s and %.1f s\n",
      std::string(row.name).c_str(), first.format.c_str(), first.fileSize, Where(first).c_str(), saved.fileSize,
      Where(saved).c_str(), last.fileSize, Where(last).c_str(), saveSeconds, reloadSeconds);
  RecordProperty("state_bytes", static_cast<int>(first.fileSize));
  RecordProperty("ram", Where(first));
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorRoundTrip, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace savestate::tests::emulators
