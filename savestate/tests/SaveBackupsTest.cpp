// The backups a save keeps: one folder of them per savestate folder, whatever name the
// savestate is saved by; pruning that never touches another file's copies; and the one rule
// for every reason a backup cannot be made: the first save of a file in a run is refused,
// saying where and why, and pressing Save again saves without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "SavestateFixture.h"
#include "WriteInterposer.h"
#include "savestate/BackupFolder.h"
#include "savestate/BackupNames.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"
#include "savestate/SaveBackups.h"

namespace savestate::tests {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr std::size_t LevelOffset = static_cast<std::size_t>(Offset(Position(0, SlotField::Level)));

// A clock that moves on a second at each reading, so that every backup has a name of its own.
SaveBackups::Clock Ticking() {
  auto now = std::make_shared<std::chrono::system_clock::time_point>();
  return [now] { return *now += seconds(1); };
}

class SaveBackupsTest : public ::testing::Test {
protected:
  void TearDown() override { ResetWriteFaults(); }

  // The backups made, as paths relative to the backup folder: every file of its pools but
  // the records of their folders.
  std::vector<std::string> Backups() const {
    std::vector<std::string> found;
    if (!fs::exists(backupFolder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(backupFolder))
      if (entry.is_regular_file() && entry.path().filename() != "source-folder")
        found.push_back(fs::relative(entry.path(), backupFolder).string());
    std::sort(found.begin(), found.end());
    return found;
  }

  // Saves level `level` in slot 0 of `fileName` as one run of the editor with `backups`.
  void Save(const std::string& fileName, SaveBackups& backups, int level) {
    panels.SetText(0, TextField::Level, std::to_string(level));
    Process::SaveSavestate(fileName, panels, {&backups, false});
  }

  TempFolder folder;
  const std::string file = folder.File("game.fc0");
  TempFolder backupHome;
  const std::string backupFolder = backupHome.File("backups");
  MemorySlotPanels panels;
};

// Names that share their first 235 bytes are cut to backup names that still differ: the
// saves of one never prune the other's backups.
TEST_F(SaveBackupsTest, LongNamesThatBeginAlikeKeepTheirOwnBackups) {
  const std::string first = folder.File(std::string(235, 'a') + "1.fc0");
  const std::string second = folder.File(std::string(235, 'a') + "2.fc0");
  WriteFile(first, RandomBytes(1500, 40));
  WriteFile(second, RandomBytes(1500, 41));
  const SaveBackups::Clock clock = Ticking();
  {
    SaveBackups backups(backupFolder, clock);
    Save(first, backups, 1);
  }
  for (int run = 0; run < 21; ++run) {
    SaveBackups backups(backupFolder, clock);
    Save(second, backups, run);
  }
  std::size_t ofFirst = 0;
  for (const std::string& backup : Backups()) {
    EXPECT_LE(fs::path(backup).filename().string().size(), 255u) << backup;
    if (ReadFile(backupFolder + "/" + backup) == RandomBytes(1500, 40)) ++ofFirst;
  }
  EXPECT_EQ(ofFirst, 1u);
  EXPECT_EQ(Backups().size(), SaveBackups::KeptPerName + 1);
}

// Saved by its name in one run and through a symbolic link in another folder in the next,
// a savestate has one folder of backups, named after the file itself.
TEST_F(SaveBackupsTest, SavestateSavedThroughASymlinkHasOnePool) {
  WriteFile(file, RandomBytes(1500, 42));
  TempFolder elsewhere;
  const std::string link = elsewhere.File("link.fc0");
  fs::create_symlink(file, link);
  const SaveBackups::Clock clock = Ticking();
  {
    SaveBackups backups(backupFolder, clock);
    Save(file, backups, 1);
  }
  SaveBackups backups(backupFolder, clock);
  Save(link, backups, 2);
  const std::vector<std::string> made = Backups();
  ASSERT_EQ(made.size(), 2u);
  for (const std::string& backup : made) {
    EXPECT_EQ(fs::path(backup).parent_path(), fs::path(made[0]).parent_path());
    EXPECT_TRUE(fs::path(backup).filename().string().starts_with("game.fc0.")) << backup;
  }
}

// Every reason a backup cannot be made, and how it stops a save: what the backups are
// given as their folder, and what the environment does to a save meanwhile.
struct NoBackupCase {
  const char* name;
  std::function<std::string(const fs::path& home)> folder;  // the backup folder for a home folder
  std::function<void()> block;                               // run before each save
  const char* reason;                                        // the message from the folder on
};

std::vector<NoBackupCase> NoBackupCases() {
  // A home folder under `home`, as BackupFolder gives it, with XDG_DATA_HOME unset.
  const auto underHome = [](const std::string& homeName) {
    return [homeName](const fs::path& home) {
      const EnvironmentVariable dataHome("XDG_DATA_HOME", std::nullopt);
      const EnvironmentVariable homeVariable("HOME", (home / homeName).string());
      return BackupFolder();
    };
  };
  const auto nothing = [] {};
  return {
      {"no home folder", [](const fs::path&) { return std::string(); }, nothing,
       ", as no home folder is known. Set HOME to your home folder, or press Save again to save without a backup."},
      {"a home folder that does not exist", underHome("read-only/absent"), nothing,
       ": Permission denied. Make that folder writable, or press Save again to save without a backup."},
      {"a home folder that may not be written", underHome("read-only"), nothing,
       ": Permission denied. Make that folder writable, or press Save again to save without a backup."},
      {"a backup folder that may not be searched", [](const fs::path& home) { return (home / "unsearchable").string(); },
       nothing, ": Permission denied. Make that folder writable, or press Save again to save without a backup."},
      {"a full disk", underHome("home"), [] { FailWriteAt(1, ENOSPC); },
       ": No space left on device. Make room there, or press Save again to save without a backup."},
  };
}

TEST_F(SaveBackupsTest, NoBackupRefusesOnlyTheFirstSaveOfEachFileInARun) {
  const std::string other = folder.File("other.fc0");
  const fs::path home = backupHome.path();
  fs::create_directories(home / "read-only");
  fs::create_directories(home / "home");
  fs::permissions(home / "home", fs::perms::all);
  const fs::path unsearchable = home / "unsearchable" / PoolName(folder.path().string());
  fs::create_directories(unsearchable);
  fs::permissions(unsearchable, fs::perms::none);
  fs::permissions(home / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  for (const NoBackupCase& kind : NoBackupCases()) {
    SCOPED_TRACE(kind.name);
    const Bytes original = RandomBytes(1500, 43);
    for (const std::string& savestate : {file, other}) {
      WriteFile(savestate, original);
      fs::permissions(savestate, fs::perms::all);  // for the unprivileged user
    }
    const std::string backups = kind.folder(home);
    SaveBackups run(backups);
    const Unprivileged unprivileged;  // as root, so that the folders' modes apply
    for (const std::string& savestate : {file, other}) {
      kind.block();
      try {
        Save(savestate, run, 12);
        ADD_FAILURE() << "the first save of " << savestate << " was not refused";
      } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_EQ(failure.kind(), FailureKind::FileAccess);
        // The backup folder is named, never the savestate as if its own disk had failed.
        const std::string start = "Cannot save \"" + savestate + "\": no backup could be made";
        EXPECT_TRUE(message.starts_with(start + (backups.empty() ? "" : " in \"" + backups + "/"))) << message;
        EXPECT_TRUE(message.ends_with(kind.reason)) << message;
        EXPECT_EQ(message.find(".."), std::string::npos) << message;
      }
      EXPECT_EQ(ReadFile(savestate), original);
      kind.block();
      Save(savestate, run, 12);  // pressed again: saved, without a backup
      EXPECT_EQ(ReadFile(savestate).at(LevelOffset), 12);
      EXPECT_EQ(Backups(), std::vector<std::string>());
    }
  }
}

// Once the backup can be made again, the next save of the file makes it.
TEST_F(SaveBackupsTest, BackupIsMadeOnceItCanBe) {
  const Bytes original = RandomBytes(1500, 44);
  WriteFile(file, original);
  SaveBackups run(backupFolder);
  FailWriteAt(1, ENOSPC);
  EXPECT_THROW(Save(file, run, 12), Failure);
  Save(file, run, 12);
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(ReadFile(backupFolder + "/" + Backups()[0]), original);
}

}  // namespace
}  // namespace savestate::tests
