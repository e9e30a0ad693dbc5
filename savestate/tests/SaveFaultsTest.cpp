// Faults a desktop really meets during a save: signals, a second program saving the same
// file, a full disk, files that may be read but not written, writes that make no progress,
// names swapped underneath. Every save ends with the file as it was or fully saved.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ContainerFixture.h"
#include "ExpectFailure.h"
#include "WriteInterposer.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"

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

std::vector<SavedKind> SavedKinds() {
  const Bytes plain = RandomBytes(2048, 17);
  const Bytes sections = Sections(RandomBytes(0x800, 18), {}, 18);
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
  void TearDown() override { ResetWriteFaults(); }

  TempFolder folder;
  const std::string file = folder.File("game.fc0");
  MemorySlotPanels panels;
};

TEST_F(SaveFaults, SignalDuringASaveActsOnceTheSaveHasEnded) {
  for (const SavedKind& kind : SavedKinds())
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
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
TEST_F(SaveFaults, FilesThatRefuseWritingLoadAndTheirSaveSaysWhy) {
  struct RefusalCase {
    const char* name;
    int attribute;  // an inode flag to set, or 0 for a running program
    const char* reason;
  };
  const RefusalCase cases[] = {{"an immutable file", FS_IMMUTABLE_FL, "Operation not permitted"},
                               {"an append-only file", FS_APPEND_FL, "Operation not permitted"},
                               {"a running program", 0, "Text file busy"}};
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

    EXPECT_NO_THROW(Process::LoadSavestate(name, panels));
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

TEST_F(SaveFaults, WordWritesRefuseANameSwappedForADevice) {
  WriteFile(file, RandomBytes(2048, 7));
  SetParty(panels, 6);
  // Just before the last person and level byte: the words are written after it, each
  // opening the name anew.
  BeforeWrite(2 * SlotCount, [&] {
    fs::create_symlink("/dev/zero", file + ".new");
    fs::rename(file + ".new", file);
  });
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, "not a regular file"));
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

}  // namespace
}  // namespace savestate::tests
