// Faults a desktop really meets during a save: signals, a second program saving the same
// file, a full disk, files that may be read but not written, writes that make no progress,
// names swapped underneath. Every save ends with the file as it was or fully saved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ExpectFailure.h"
#include "FceLayoutFixture.h"
#include "WriteInterposer.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"
#include "savestate/SaveBackups.h"
#include "savestate/SaveProtocol.h"

namespace savestate::tests {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t TableOffset = static_cast<std::size_t>(Offset(TableFirstPosition));

// Every field of every slot set from one number, so that a file holding a mix of two
// saves is told from one holding either.
void SetParty(SlotPanels& panels, int value) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    panels.SelectPerson(slot, value % PersonCount);
    for (TextField field : TextFields) panels.SetText(slot, field, std::to_string(value));
  }
}

Bytes WithParty(Bytes bytes, int value, std::size_t tableOffset = TableOffset) {
  const auto v = static_cast<std::uint8_t>(value);
  for (int slot = 0; slot < SlotCount; ++slot)
    PutRecord(bytes, slot, {static_cast<std::uint8_t>(value % PersonCount), v, v, v, v}, tableOffset);
  return bytes;
}

// A plain file and a compressed savestate, each with the party of `value` saved into it.
struct SavedKind {
  const char* name;
  Bytes original;
  int firstWrite;  // a write in the middle of the save: a word of the table, or the new file
  std::function<Bytes(int value)> saved;
};

std::vector<SavedKind> SavedKinds(unsigned seed = 17) {
  const Bytes plain = RandomBytes(2048, seed);
  const Bytes sections = Sections(RandomBytes(0x800, seed + 1), {}, seed + 1);
  const std::size_t party = RamOffset(sections) + 0x300;
  return {{"a plain file", plain, 20, [=](int value) { return WithParty(plain, value); }},
          {"a compressed savestate", FcsxState(sections, 9), 1,
           [=](int value) { return WithParty(sections, value, party); }}};
}

// The bytes a save left: the whole file, or the sections of a compressed savestate.
Bytes Contents(const std::string& file) {
  const Bytes bytes = ReadFile(file);
  if (bytes.size() > 4 && bytes[3] == 'X') return ReadFcsx(bytes).payload;
  return bytes;
}

class SaveFaults : public ::testing::Test {
protected:
  void TearDown() override {
    ResetWriteFaults();
    SetBeforeCommitHook({});
  }

  TempFolder folder;
  const std::string file = folder.File("game.fc0");
  MemorySlotPanels panels;
};

TEST_F(SaveFaults, SignalDuringASaveActsOnceTheSaveHasEnded) {
  for (const SavedKind& kind : SavedKinds())
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + ::strsignal(signal));
      WriteFile(file, kind.original);
      const ChildResult result = RunInChild([&] {
        SetParty(panels, 7);
        BeforeWrite(kind.firstWrite, [signal] { ::kill(::getpid(), signal); });
        Process::SaveSavestate(file, panels);
        return "the signal was lost";
      });
      EXPECT_EQ(result, ChildResult::Killed(signal));
      EXPECT_EQ(Contents(file), kind.saved(7));
    }
}

// One program stops in the middle of its save; another saves the same file meanwhile. The
// second waits for the first, so the file ends up holding the second's party whole.
TEST_F(SaveFaults, TwoProgramsSavingOneFileTakeTurns) {
  for (const SavedKind& kind : SavedKinds()) {
    SCOPED_TRACE(kind.name);
    WriteFile(file, kind.original);
    int inside[2];
    ASSERT_EQ(::pipe(inside), 0);
    Child first([&] {
      SetParty(panels, 1);
      BeforeWrite(kind.firstWrite, [&] {
        [[maybe_unused]] const ssize_t told = ::write(inside[1], "x", 1);
        std::this_thread::sleep_for(300ms);
      });
      Process::SaveSavestate(file, panels);
      return "saved";
    });
    char told;
    ASSERT_EQ(::read(inside[0], &told, 1), 1) << "the first save never reached its write";
    ::close(inside[0]);
    ::close(inside[1]);

    SetParty(panels, 2);
    Process::SaveSavestate(file, panels);
    EXPECT_EQ(first.Wait(), ChildResult::Exited("saved"));
    EXPECT_EQ(Contents(file), kind.saved(2));
  }
}

// A 1 MiB ext4 file system with 1 KiB blocks, loop-mounted in a temporary folder. Needs
// root, as CI has; without it the test fails saying so.
class SmallFileSystem {
public:
  explicit SmallFileSystem(const TempFolder& folder) : image_(folder.File("fs.img")), mountPoint_(folder.File("mnt")) {
    fs::create_directory(mountPoint_);
    Run("mkfs.ext4 -q -F -b 1024 -m 0 '" + image_ + "' 1024");
    Run("mount -o loop '" + image_ + "' '" + mountPoint_ + "'");
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) std::system(("umount '" + mountPoint_ + "'").c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  std::string File(const std::string& name) const { return mountPoint_ + "/" + name; }

  // Takes every free block.
  void Fill() const {
    const int filler = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const Bytes block(1024, 0xEE);
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, block.data(), 1) > 0) {
    }
    ::fsync(filler);
    ::close(filler);
  }

private:
  static void Run(const std::string& command) {
    if (std::system((command + " 2>&1").c_str()) != 0)
      throw std::runtime_error("cannot set up a small file system (needs root and loop devices): " + command);
  }

  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
};

TEST_F(SaveFaults, FullDiskFailsTheSaveBeforeAnythingIsWritten) {
  const SmallFileSystem disk(folder);
  struct DiskCase {
    const char* name;
    Bytes original;
  };
  // The table crosses a block boundary at byte 1024: its first slots lie in a block the
  // file already has, the rest in one it has not.
  const DiskCase cases[] = {{"a 900-byte file", RandomBytes(900, 1)},
                            {"a 1000-byte file", RandomBytes(1000, 2)},
                            {"a compressed savestate", FcsxState(Sections(RandomBytes(0x800, 3), {}, 3), 1)}};
  std::vector<std::string> names;
  for (const DiskCase& c : cases) {
    names.push_back(disk.File(std::to_string(names.size()) + ".fc0"));
    WriteFile(names.back(), c.original);
  }
  disk.Fill();
  SetParty(panels, 9);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(names[i], panels); }, names[i], "No space left"));
    EXPECT_EQ(ReadFile(names[i]), cases[i].original);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(disk.File("")), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(names.size() + 2))  // the filler and lost+found
      << "a temporary file was left behind";
}

// A file that may be read but not written: it loads, and its save says why it cannot write.
// A running program is known by its first bytes and not loaded; its save cannot write either.
TEST_F(SaveFaults, FilesThatRefuseWritingLoadAndTheirSaveSaysWhy) {
  struct RefusalCase {
    const char* name;
    int attribute;  // an inode flag to set, or 0 for a running program
    const char* reason;
    const char* loadRefusal = nullptr;  // none: the file loads
  };
  const RefusalCase cases[] = {
      {"an immutable file", FS_IMMUTABLE_FL, "Operation not permitted"},
      {"an append-only file", FS_APPEND_FL, "Operation not permitted"},
      {"a running program", 0, "Text file busy", "it is a program or library (ELF), not a savestate"}};
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = folder.File(std::string(c.name) + ".fc0");
    // A copy of a program runs as well as the program: its party bytes are whatever it holds.
    const Bytes original = c.attribute ? WithParty(RandomBytes(2048, 5), 3) : ReadFile("/bin/sleep");
    WriteFile(name, original);
    if (!c.attribute) fs::permissions(name, fs::perms::owner_all);
    pid_t running = -1;
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (c.attribute) {
      int flags = c.attribute;
      ASSERT_EQ(::ioctl(descriptor, FS_IOC_SETFLAGS, &flags), 0)
          << "cannot set the file's attribute (needs root and a file system with attributes)";
    } else {
      running = ::fork();
      if (running == 0) {
        ::execl(name.c_str(), "sleep", "30", nullptr);
        ::_exit(127);
      }
      std::this_thread::sleep_for(200ms);  // until the program runs
    }

    if (c.loadRefusal)
      EXPECT_TRUE(FailsWithFileAccess([&] { Process::LoadSavestate(name, panels); }, name, c.loadRefusal));
    else EXPECT_NO_THROW(Process::LoadSavestate(name, panels));
    SetParty(panels, 4);
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(name, panels); }, name, c.reason));
    EXPECT_EQ(ReadFile(name), original);

    if (c.attribute) {
      int none = 0;
      ::ioctl(descriptor, FS_IOC_SETFLAGS, &none);
    } else {
      ::kill(running, SIGKILL);
      ::waitpid(running, nullptr, 0);
    }
    ::close(descriptor);
  }
}

TEST_F(SaveFaults, WriteThatWritesNothingIsAFailure) {
  const Bytes original = RandomBytes(2048, 6);
  WriteFile(file, original);
  SetParty(panels, 5);
  WriteNothingAt(1);
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "wrote nothing"));
}

// The words are written after the last person and level byte, each opening the name anew.
// A name swapped for another file meanwhile is not written: /dev/full would refuse the
// writes with "No space" were the swap not noticed; a newer savestate renamed over the
// name (as emulators write their slots) would get the words without the bytes. The file
// the save began with gets its table back.
TEST_F(SaveFaults, WordWritesRefuseANameSwappedForAnotherFile) {
  const struct {
    const char* name;
    std::function<void(const std::string& swapped)> make;
    const char* reason;
  } swaps[] = {
      {"a device", [](const std::string& swapped) { fs::create_symlink("/dev/full", swapped); }, "not a regular file"},
      {"a newer savestate", [](const std::string& swapped) { WriteFile(swapped, RandomBytes(2048, 77)); },
       "another file took its name"},
  };
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.name);
    const Bytes original = RandomBytes(2048, 7);
    WriteFile(file, original);
    fs::remove(file + ".old");
    fs::create_hard_link(file, file + ".old");  // the file the save began with
    SetParty(panels, 6);
    BeforeWrite(2 * SlotCount, [&] {
      swap.make(file + ".new");
      fs::rename(file + ".new", file);
    });
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, swap.reason));
    EXPECT_EQ(ReadFile(file + ".old"), original);
    if (!fs::is_symlink(file)) {
      EXPECT_EQ(ReadFile(file), RandomBytes(2048, 77));
    }
    fs::remove(file);
  }
}

TEST_F(SaveFaults, SaveToAReadOnlyFileGivesTheSystemsReason) {
  const Bytes original = RandomBytes(2048, 8);
  WriteFile(file, original);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  SetParty(panels, 6);
  const Unprivileged unprivileged;  // so that the permissions apply when run as root
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "Permission denied"));
  EXPECT_EQ(ReadFile(file), original);
}

TEST_F(SaveFaults, WordWriteCutOffAfterItsFirstByteIsAFailure) {
  WriteFile(file, RandomBytes(1000, 9));
  const FileSizeLimit limit(500);  // byte 500 (position 500) may be written, 501 not
  EXPECT_THROW(Process::PutWord(500, 0x1234, file), Failure);
}

TEST_F(SaveFaults, ValueThatDoesNotFitCreatesNoFile) {
  SetParty(panels, 1);
  panels.SetText(8, TextField::Level, "256");
  EXPECT_THROW(Process::SaveSavestate(file, panels), Failure);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SaveFaults, SecondLoadOfAShorterFileShowsZerosPastItsEnd) {
  WriteFile(file, WithParty(RandomBytes(2048, 10), 8));
  Process::LoadSavestate(file, panels);
  const std::string shorter = folder.File("short.fc0");
  WriteFile(shorter, RandomBytes(static_cast<std::size_t>(Position(4, SlotField::Person)), 11));
  Process::LoadSavestate(shorter, panels);
  EXPECT_EQ(panels.PersonText(8), PersonList[0]);
  EXPECT_EQ(panels.Text(8, TextField::Experience), "0");
  EXPECT_EQ(panels.Text(4, TextField::Level), "0");
}

// A failure in the middle of an in-place save puts the table's old bytes back; when even
// that fails, the report says so.
TEST_F(SaveFaults, FailureInTheMiddleOfAnInPlaceSaveLeavesTheFileAsItWas) {
  struct MidwayCase {
    const char* name;
    std::function<void()> arm;
    const char* reason;
    bool restorable;
  };
  const MidwayCase cases[] = {
      {"a byte write that writes nothing", [] { WriteNothingAt(7); }, "wrote nothing", true},
      {"a word write that writes nothing", [] { WriteNothingAt(2 * SlotCount + 5); }, "wrote nothing", true},
      {"a file-size limit lowered below the table during the save",
       [] {
         BeforeWrite(2 * SlotCount + 3, [] {
           const rlimit limit{TableOffset + 100, RLIM_INFINITY};
           ::setrlimit(RLIMIT_FSIZE, &limit);
         });
       },
       "Putting it back as it was failed too", false},
  };
  for (const MidwayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = WithParty(RandomBytes(2048, 21), 3);
    WriteFile(file, original);
    SetParty(panels, 9);
    const ChildResult result = RunInChild([&] {  // the limit stays with the child
      std::signal(SIGXFSZ, SIG_IGN);
      c.arm();
      return FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, c.reason) ? "refused"
                                                                                                : "not refused";
    });
    EXPECT_EQ(result, ChildResult::Exited("refused"));
    if (c.restorable) {
      EXPECT_EQ(ReadFile(file), original);
    }
  }
}

TEST_F(SaveFaults, FileSizeLimitBelowTheTableIsRefusedBeforeTheFirstWrite) {
  const Bytes original = RandomBytes(2048, 22);
  WriteFile(file, original);
  SetParty(panels, 4);
  const FileSizeLimit limit(TableOffset + 10);
  WriteNothingAt(1);  // any write would fail with another reason
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "File too large"));
  EXPECT_EQ(ReadFile(file), original);
}

// Killed in the middle, a save that writes a new file leaves no temporary file.
TEST_F(SaveFaults, KilledSaveLeavesNoTemporaryFile) {
  const SavedKind kind = SavedKinds()[1];
  WriteFile(file, kind.original);
  const ChildResult result = RunInChild([&] {
    SetParty(panels, 7);
    BeforeWrite(1, [] { ::_exit(3); });
    Process::SaveSavestate(file, panels);
    return "the save went on";
  });
  EXPECT_EQ(result, ChildResult::Exited(""));
  EXPECT_EQ(ReadFile(file), kind.original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(SaveFaults, FailedFlushFailsTheSaveAndLeavesNoTemporaryFile) {
  const SavedKind kind = SavedKinds()[1];
  WriteFile(file, kind.original);
  SetParty(panels, 7);
  FailSyncAt(1);
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "Input/output error"));
  EXPECT_EQ(ReadFile(file), kind.original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A savestate written anew keeps what the file had besides its bytes, by a rename where
// the new file can be the same file to its users, by overwriting it otherwise.
TEST_F(SaveFaults, SavestateWrittenAnewKeepsOwnerAttributesAndLinks) {
  struct KeepCase {
    const char* name;
    std::function<void(const std::string& name)> prepare;
    bool unprivileged;  // saved as nobody
    SaveWay way;
  };
  const auto run = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
  const KeepCase cases[] = {
      {"an ACL", [&](const std::string& name) { run("setfacl -m u:nobody:r '" + name + "'"); }, false,
       SaveWay::Replaced},
      {"an extended attribute",
       [](const std::string& name) { ASSERT_EQ(::setxattr(name.c_str(), "user.orvo3", "kept", 4, 0), 0); }, false,
       SaveWay::Replaced},
      {"another owner, saved by root",
       [](const std::string& name) { ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0); }, false, SaveWay::Replaced},
      {"another group alone, saved by its owner",
       [](const std::string& name) { ASSERT_EQ(::chown(name.c_str(), ::geteuid(), 65534), 0); }, false,
       SaveWay::Replaced},
      {"a second link", [](const std::string& name) { fs::create_hard_link(name, name + ".link"); }, false,
       SaveWay::Overwritten},
      {"root's file that an ACL lets nobody write",
       [&](const std::string& name) { run("setfacl -m u:nobody:rw '" + name + "'"); }, true, SaveWay::Overwritten},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder here;
    const std::string name = here.File("game.fc0");
    const SavedKind kind = SavedKinds()[1];
    WriteFile(name, kind.original);
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    c.prepare(name);
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    const std::string acl = "getfacl -c '" + name + "' > '" + name + ".acl'";
    run(acl);
    const Bytes aclBefore = ReadFile(name + ".acl");
    fs::remove(name + ".acl");
    if (c.unprivileged) fs::permissions(here.path(), fs::perms::owner_all | fs::perms::others_exec);

    SetParty(panels, 5);
    std::optional<SaveWay> way;
    {
      std::optional<Unprivileged> nobody;
      if (c.unprivileged) nobody.emplace();
      way = Process::SaveSavestate(name, panels, {});
    }
    EXPECT_EQ(way, c.way);
    EXPECT_EQ(Contents(name), kind.saved(5));
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    fs::permissions(here.path(), fs::perms::all);
    run(acl);
    EXPECT_EQ(ReadFile(name + ".acl"), aclBefore);
    char value[8] = {};
    if (std::string(c.name) == "an extended attribute") {
      EXPECT_EQ(std::string(value, std::max<ssize_t>(0, ::getxattr(name.c_str(), "user.orvo3", value, sizeof value))),
                "kept");
    }
    if (before.st_nlink > 1) {
      EXPECT_EQ(Contents(name + ".link"), kind.saved(5));
    }
  }
}

// Through a link in a folder the user may write into a folder the user may not write, the
// save overwrites the target, as no new file can be made beside it.
TEST_F(SaveFaults, SavestateInAFolderTheUserMayNotWriteIsOverwritten) {
  const SavedKind kind = SavedKinds()[1];
  fs::create_directory(folder.path() / "closed");
  const std::string target = (folder.path() / "closed" / "game.fc0").string();
  WriteFile(target, kind.original);
  fs::permissions(target, fs::perms::all);
  fs::permissions(folder.path() / "closed", fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
  SetParty(panels, 6);
  const Unprivileged nobody;
  EXPECT_EQ(Process::SaveSavestate(target, panels, {}), SaveWay::Overwritten);
  EXPECT_EQ(Contents(target), kind.saved(6));
}

// A lock held by another program: the save waits about a second, then says why.
TEST_F(SaveFaults, LockHeldByAnotherProgramEndsTheWaitWithItsReason) {
  const Bytes original = RandomBytes(2048, 23);
  WriteFile(file, original);
  const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  SetParty(panels, 2);
  const ChildResult result = RunInChild([&] {  // a lock of another open file description
    ::alarm(10);                               // a wait that never ends fails here, not at ctest's limit
    return FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "another program is saving it")
               ? "refused"
               : "not refused";
  });
  ::close(holder);
  EXPECT_EQ(result, ChildResult::Exited("refused"));
  EXPECT_EQ(ReadFile(file), original);
}

// The program holding the lock replaces the file and lets go: the save writes the new one.
TEST_F(SaveFaults, FileRenamedOverTheNameDuringTheLockWaitGetsTheParty) {
  WriteFile(file, RandomBytes(2048, 24));
  const Bytes newer = RandomBytes(2048, 25);
  const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  std::thread other([&] {
    std::this_thread::sleep_for(200ms);
    WriteFile(file + ".new", newer);
    fs::rename(file + ".new", file);
    ::close(holder);
  });
  SetParty(panels, 3);
  const ChildResult result = RunInChild([&] {
    ::close(holder);  // the child's copy would keep the lock
    Process::SaveSavestate(file, panels);
    return "saved";
  });
  other.join();
  EXPECT_EQ(result, ChildResult::Exited("saved"));
  EXPECT_EQ(ReadFile(file), WithParty(newer, 3));
}

TEST_F(SaveFaults, FileSystemWithoutLocksStillSaves) {
  WriteFile(file, RandomBytes(2048, 26));
  SetParty(panels, 4);
  FailLocks(ENOLCK);
  EXPECT_NO_THROW(Process::SaveSavestate(file, panels));
  EXPECT_EQ(ReadFile(file), WithParty(RandomBytes(2048, 26), 4));
}

TEST_F(SaveFaults, SavestateOnAFileSystemRemountedReadOnlyLoadsAndSaysWhyItCannotSave) {
  const SmallFileSystem disk(folder);
  const std::string name = disk.File("game.fc0");
  const Bytes original = WithParty(RandomBytes(2048, 27), 2);
  WriteFile(name, original);
  ASSERT_EQ(std::system(("mount -o remount,ro '" + disk.File("") + "'").c_str()), 0);
  EXPECT_NO_THROW(Process::LoadSavestate(name, panels));
  EXPECT_EQ(panels.Text(0, TextField::Level), "2");
  SetParty(panels, 5);
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(name, panels); }, name, "Read-only file system"));
  EXPECT_EQ(ReadFile(name), original);
}

TEST_F(SaveFaults, KernelFilesAreNoSavestates) {
  for (const char* name : {"/proc/self/status", "/sys/kernel/uevent_seqnum"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FailsWithFileAccess([&] { Process::LoadSavestate(name, panels); }, name, "not a savestate"));
  }
}

// Newer progress saved into the file since the load is not written over unasked.
TEST_F(SaveFaults, PartyChangedSinceTheLoadStopsTheSaveWhenAsked) {
  const Bytes loaded = WithParty(RandomBytes(2048, 28), 1);
  WriteFile(file, loaded);
  Process::LoadSavestate(file, panels);
  panels.SetText(0, TextField::Level, "50");

  Bytes otherBytes = loaded;  // the emulator's save changed the file, not the party
  otherBytes[5] ^= 0xFF;
  WriteFile(file, otherBytes);
  EXPECT_EQ(Process::SaveSavestate(file, panels, {nullptr, true}), SaveWay::InPlace);

  const Bytes newer = WithParty(otherBytes, 2);
  WriteFile(file, newer);
  panels.SetText(0, TextField::Level, "51");
  EXPECT_THROW(Process::SaveSavestate(file, panels, {nullptr, true}), PartyChanged);
  EXPECT_EQ(ReadFile(file), newer);
  EXPECT_EQ(panels.Text(0, TextField::Level), "51");
  EXPECT_NO_THROW(Process::SaveSavestate(file, panels, {nullptr, false}));  // the user said Save
  EXPECT_EQ(ReadFile(file).at(TableOffset + 1), 51);
}

// How an emulator saves a slot: by renaming a new file over its name (FCEUX), or by
// rewriting the file in place (RetroArch, Mednafen, Mesen 2). It takes no lock.
void EmulatorSaves(const std::string& file, const Bytes& bytes, bool byRename) {
  if (!byRename) return WriteFile(file, bytes);
  WriteFile(file + ".emulator", bytes);
  fs::rename(file + ".emulator", file);
}

struct EmulatorWrite {
  const char* name;
  bool byRename;
};
constexpr EmulatorWrite EmulatorWrites[] = {{"renamed over the name", true}, {"rewritten in place", false}};

// An emulator saves the slot after the save read it and before it commits: the save reads
// the emulator's file again and saves the party into that, losing nothing it wrote.
TEST_F(SaveFaults, EmulatorsSaveDuringOursIsKept) {
  const std::vector<SavedKind> ours = SavedKinds();
  const std::vector<SavedKind> emulators = SavedKinds(40);
  for (std::size_t k = 0; k < ours.size(); ++k)
    for (const EmulatorWrite& write : EmulatorWrites) {
      SCOPED_TRACE(std::string(ours[k].name) + ", " + write.name);
      WriteFile(file, ours[k].original);
      int commits = 0;
      SetBeforeCommitHook([&] {
        if (commits++ == 0) EmulatorSaves(file, emulators[k].original, write.byRename);
      });
      SetParty(panels, 7);
      Process::SaveSavestate(file, panels);
      EXPECT_EQ(commits, 2);
      EXPECT_EQ(Contents(file), emulators[k].saved(7));
    }
}

// The emulator's save holds another party: the window is asked, as for one found at the
// start of the save.
TEST_F(SaveFaults, EmulatorsNewPartyDuringOurSaveIsAskedAbout) {
  WriteFile(file, WithParty(RandomBytes(2048, 41), 1));
  Process::LoadSavestate(file, panels);
  const Bytes newer = WithParty(RandomBytes(2048, 42), 2);
  SetBeforeCommitHook([&] { EmulatorSaves(file, newer, true); });
  panels.SetText(0, TextField::Level, "50");
  EXPECT_THROW(Process::SaveSavestate(file, panels, {nullptr, true}), PartyChanged);
  EXPECT_EQ(ReadFile(file), newer);
}

TEST_F(SaveFaults, FileThatKeepsChangingDuringTheSaveIsLeftToItsWriter) {
  const std::vector<SavedKind> ours = SavedKinds();
  for (std::size_t k = 0; k < ours.size(); ++k)
    for (const EmulatorWrite& write : EmulatorWrites) {
      SCOPED_TRACE(std::string(ours[k].name) + ", " + write.name);
      WriteFile(file, ours[k].original);
      Bytes latest;
      unsigned commits = 0;
      SetBeforeCommitHook([&] {
        latest = SavedKinds(60 + 2 * commits++)[k].original;  // a new version each time
        EmulatorSaves(file, latest, write.byRename);
      });
      SetParty(panels, 7);
      EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file,
                                      "another program keeps writing it"));
      EXPECT_EQ(commits, 3u);
      EXPECT_EQ(ReadFile(file), latest);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
}

// Anything that stops the writes of an in-place save, memory running out as well, puts the
// table back and the file's old size; a file shorter than the table is cut back to it.
TEST_F(SaveFaults, AnyFailureDuringAnInPlaceSaveLeavesTheFileAsItWas) {
  struct InPlaceCase {
    const char* name;
    std::size_t size;
    std::function<void()> arm;
  };
  const auto outOfMemory = [] { throw std::bad_alloc(); };
  const InPlaceCase cases[] = {
      {"memory running out after the first write", 2048, [&] { BeforeWrite(2, outOfMemory); }},
      {"memory running out during the word writes", 2048, [&] { BeforeWrite(2 * SlotCount + 4, outOfMemory); }},
      {"a file shorter than the table, memory running out", 900, [&] { BeforeWrite(3, outOfMemory); }},
      {"a file shorter than the table, a write that writes nothing", 900, [] { WriteNothingAt(2 * SlotCount + 2); }},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes original = RandomBytes(c.size, 43);
    WriteFile(file, original);
    SetParty(panels, 9);
    c.arm();
    EXPECT_ANY_THROW(Process::SaveSavestate(file, panels));
    EXPECT_EQ(ReadFile(file), original);
  }
}

// A rename refused for a reason that leaves the file writable: the file is overwritten in
// place instead. A bind-mounted file refuses it with EBUSY.
TEST_F(SaveFaults, SavestateWhoseRenameIsRefusedIsOverwritten) {
  struct RefusedCase {
    const char* name;
    std::function<void(const std::string& name)> refuse;
    std::function<void(const std::string& name)> undo;
  };
  const auto failing = [](int error) { return [error](const std::string&) { FailRenames(error); }; };
  const auto nothing = [](const std::string&) {};
  const auto folderFlags = [](const std::string& name, int flags) {
    const int descriptor = ::open(fs::path(name).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::ioctl(descriptor, FS_IOC_SETFLAGS, &flags), 0) << "needs root and a file system with attributes";
    ::close(descriptor);
  };
  const RefusedCase cases[] = {
      {"a rename refused with EBUSY", failing(EBUSY), nothing},
      {"a rename refused with EXDEV", failing(EXDEV), nothing},
      {"a rename refused with EPERM", failing(EPERM), nothing},
      {"a rename refused with EACCES", failing(EACCES), nothing},
      {"a bind mount",
       [](const std::string& name) {
         WriteFile(name + ".mounted", ReadFile(name));
         ASSERT_EQ(std::system(("mount --bind '" + name + ".mounted' '" + name + "'").c_str()), 0) << "needs root";
       },
       [](const std::string& name) { std::system(("umount '" + name + "'").c_str()); }},
      {"a folder that refuses new files (immutable)",
       [&](const std::string& name) { folderFlags(name, FS_IMMUTABLE_FL); },
       [&](const std::string& name) { folderFlags(name, 0); }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder here;
    const std::string name = here.File("game.fc0");
    const SavedKind kind = SavedKinds()[1];
    WriteFile(name, kind.original);
    c.refuse(name);
    SetParty(panels, 6);
    std::optional<SaveWay> way;
    EXPECT_NO_THROW(way = Process::SaveSavestate(name, panels, {}));
    EXPECT_EQ(way, SaveWay::Overwritten);
    EXPECT_EQ(Contents(name), kind.saved(6));
    ResetWriteFaults();
    c.undo(name);
    EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()),
              fs::exists(name + ".mounted") ? 2 : 1);
  }
}

TEST_F(SaveFaults, RenameRefusedAsTheFileCannotBeWrittenFailsTheSave) {
  const SavedKind kind = SavedKinds()[1];
  WriteFile(file, kind.original);
  SetParty(panels, 6);
  FailRenames(EROFS);
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "Read-only file system"));
  EXPECT_EQ(ReadFile(file), kind.original);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Where the file system makes no unnamed files and has no extended attributes, a
// compressed savestate is still replaced whole, through a hidden temporary name.
TEST_F(SaveFaults, FileSystemWithoutUnnamedFilesOrAttributesReplacesThroughATemporaryName) {
  const SavedKind kind = SavedKinds()[1];
  WriteFile(file, kind.original);
  SetParty(panels, 4);
  ActAsBareFileSystem();
  EXPECT_EQ(Process::SaveSavestate(file, panels, {}), SaveWay::Replaced);
  EXPECT_EQ(Contents(file), kind.saved(4));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A save killed while its new file had a temporary name leaves that name; the next save in
// the folder removes it, but not the temporary name of a save still running.
TEST_F(SaveFaults, TemporaryNameOfAKilledSaveIsRemovedByTheNextSave) {
  const SavedKind kind = SavedKinds()[1];
  WriteFile(file, kind.original);
  const ChildResult result = RunInChild([&] {
    ActAsBareFileSystem();
    SetParty(panels, 7);
    BeforeWrite(1, [] { ::_exit(3); });
    Process::SaveSavestate(file, panels);
    return "the save went on";
  });
  ASSERT_EQ(result, ChildResult::Exited(""));
  ASSERT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
      << "the killed save left no temporary name";
  const std::string running = folder.File(".orvo3-save-living");
  WriteFile(running, {});
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  SetParty(panels, 8);
  Process::SaveSavestate(file, panels);
  ::close(held);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{".orvo3-save-living", "game.fc0"}));
  EXPECT_EQ(Contents(file), kind.saved(8));
}

// Overwritten, a longer file that fails is cut back to its old size; a shorter one that
// succeeds is cut to its new size. A second link makes the save overwrite.
TEST_F(SaveFaults, OverwriteEndsAtTheSizeOfTheFileItLeaves) {
  const Bytes zeros = Sections(Bytes(0x800, 0), {}, 44);
  const Bytes noisy = Sections(RandomBytes(0x800, 45), {}, 45);
  struct OverwriteCase {
    const char* name;
    Bytes original;
    bool fails;
  };
  const OverwriteCase cases[] = {{"growing, its flush failing", FcsxState(zeros, 9), true},
                                 {"shrinking", FcsxState(noisy, 1), false}};
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder here;
    const std::string single = here.File("single.fc0");  // replaced: the bytes of the save
    WriteFile(single, c.original);
    SetParty(panels, 200);
    ASSERT_EQ(Process::SaveSavestate(single, panels, {}), SaveWay::Replaced);
    const Bytes saved = ReadFile(single);
    ASSERT_NE(saved.size() > c.original.size(), !c.fails) << "the fixture does not grow or shrink as meant";

    const std::string linked = here.File("linked.fc0");
    WriteFile(linked, c.original);
    fs::create_hard_link(linked, linked + ".link");
    if (c.fails) {
      FailSyncAt(1);
      EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(linked, panels); }, linked, "Input/output"));
      EXPECT_EQ(ReadFile(linked), c.original);
    } else {
      EXPECT_EQ(Process::SaveSavestate(linked, panels, {}), SaveWay::Overwritten);
      EXPECT_EQ(ReadFile(linked), saved);
    }
  }
}

// The new file is flushed before it is renamed over the savestate, and the folder after.
TEST_F(SaveFaults, ReplacedSavestateIsFlushedBeforeItsRenameAndItsFolderAfter) {
  WriteFile(file, SavedKinds()[1].original);
  SetParty(panels, 3);
  std::vector<std::string> log;
  LogFlushesAndNames(log);
  Process::SaveSavestate(file, panels);
  EXPECT_EQ(log, (std::vector<std::string>{"flush file", "name", "rename", "flush folder"}));
}

// Backups of the savestate a save is about to change.
class SaveBackupFaults : public SaveFaults {
protected:
  TempFolder backupHome;
  const std::string backupFolder = backupHome.File("backups");

  // The backups made, every file of the folder's pools but the records of their folders.
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> found;
    if (!fs::exists(backupFolder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(backupFolder))
      if (entry.is_regular_file() && entry.path().filename() != "source-folder") found.push_back(entry.path());
    return found;
  }
};

// Killed in the middle of its copy, a backup leaves no file under a backup's name.
TEST_F(SaveBackupFaults, InterruptedBackupLeavesNoBackupName) {
  const Bytes original = RandomBytes(200000, 29);
  WriteFile(file, original);
  const ChildResult result = RunInChild([&] {
    SaveBackups backups(backupFolder);
    SetParty(panels, 2);
    BeforeWrite(2, [] { ::_exit(3); });  // the first write names the pool's folder; the second copies
    Process::SaveSavestate(file, panels, {&backups, false});
    return "the save went on";
  });
  EXPECT_EQ(result, ChildResult::Exited(""));
  EXPECT_EQ(Backups(), std::vector<fs::path>());
  EXPECT_EQ(ReadFile(file), original);
}

// The copy of a sparse gibibyte reads only its data, and is as sparse.
TEST_F(SaveBackupFaults, SparseSavestateIsBackedUpSparse) {
  WriteFile(file, RandomBytes(2048, 30));
  fs::resize_file(file, std::uintmax_t{1} << 30);
  SaveBackups backups(backupFolder);
  SetParty(panels, 2);
  Process::SaveSavestate(file, panels, {&backups, false});
  ASSERT_EQ(Backups().size(), 1u);
  struct stat status {};
  ASSERT_EQ(::stat(Backups()[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_size, std::int64_t{1} << 30);
  EXPECT_LT(status.st_blocks * 512, 1 << 20);
}

TEST_F(SaveBackupFaults, BackupOfAFifoReturnsAtOnce) {
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  const ChildResult result = RunInChild([&] {
    ::alarm(10);
    SaveBackups backups(backupFolder);
    return FailsWithFileAccess(
               [&] {
                 Process::SaveSavestate(file, panels, {&backups, false});
               },
               file, "not a regular file")
               ? "refused"
               : "not refused";
  });
  EXPECT_EQ(result, ChildResult::Exited("refused"));
  EXPECT_EQ(Backups(), std::vector<fs::path>());
}

// A second save in a run backs up again when the file holds newer progress than the load.
TEST_F(SaveBackupFaults, NewerPartyIsBackedUpBeforeItIsSavedOver) {
  WriteFile(file, WithParty(RandomBytes(2048, 31), 1));
  SaveBackups backups(backupFolder, [] { return std::chrono::system_clock::time_point{}; });
  Process::LoadSavestate(file, panels);
  Process::SaveSavestate(file, panels, {&backups, false});
  const Bytes newer = WithParty(ReadFile(file), 2);
  WriteFile(file, newer);
  Process::SaveSavestate(file, panels, {&backups, false});
  std::vector<fs::path> made = Backups();
  ASSERT_EQ(made.size(), 2u);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made[1].filename(), "game.fc0.19700101-000000-1");
  EXPECT_EQ(ReadFile(made[1].string()), newer);
}

// A backup is flushed before it gets its name, so that a backup name always holds a whole
// copy, and the pool's folder after.
TEST_F(SaveBackupFaults, BackupIsFlushedBeforeItIsNamed) {
  WriteFile(file, RandomBytes(2048, 46));
  SaveBackups backups(backupFolder);
  SetParty(panels, 2);
  std::vector<std::string> log;
  LogFlushesAndNames(log);
  Process::SaveSavestate(file, panels, {&backups, false});
  // The record of the pool's folder, then the backup; the in-place save flushes nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"flush file", "name", "flush file", "name", "flush folder"}));
}

}  // namespace
}  // namespace savestate::tests
