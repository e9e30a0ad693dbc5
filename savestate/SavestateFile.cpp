#include "savestate/SavestateFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "savestate/Failure.h"

namespace savestate {
namespace {

using namespace std::chrono_literals;

// How long a save waits for another program's save of the same file to end: short, as the
// window cannot repaint meanwhile.
constexpr auto LockPatience = 1s;
constexpr auto LockPoll = 10ms;

// O_NONBLOCK: opening a FIFO must not wait for a writer; the check of its type refuses it.
constexpr int OpenFlags = O_NONBLOCK;

// The reasons a file that exists may be opened for reading but not for writing:
// permissions, a read-only mount, an immutable or append-only file, a running program.
bool RefusesWriting(int error) { return error == EACCES || error == EROFS || error == EPERM || error == ETXTBSY; }

Failure NotARegularFile(const std::string& fileName) {
  return FileFailure("open", fileName, "it is not a regular file");
}

// Opens the name for reading and writing, or for reading alone when `mode` allows it and
// the file may not be written.
OpenFile OpenNamed(const std::string& fileName, OpenMode mode) {
  // Something that exists and is not a regular file is not opened at all: opening a
  // device can have effects of its own.
  const mode_t type = TypeOfName(fileName);
  if (type != 0 && type != S_IFREG) throw NotARegularFile(fileName);
  OpenFile file(fileName, O_RDWR | O_CREAT | OpenFlags, fileName);
  if (!file.IsOpen() && mode == OpenMode::ReadWriteOrRead && RefusesWriting(file.openError()))
    file = OpenFile(fileName, O_RDONLY | OpenFlags, fileName);
  if (!file.IsOpen()) throw FileFailure("open", fileName, file.openError());
  return file;
}

OpenFile OpenSame(const std::string& fileName) {
  OpenFile file(fileName, O_RDWR | OpenFlags, fileName);
  if (!file.IsOpen()) throw FileFailure("open", fileName, file.openError());
  return file;
}

}  // namespace

SavestateFile::SavestateFile(const std::string& fileName, OpenMode mode) : OpenFile(OpenNamed(fileName, mode)) {
  // The name may have been swapped for something else since the check of its type.
  CheckRegular();
  // Opening a kernel file has no effect of its own; reading it may.
  if (IsKernelFile()) throw FileFailure("open", fileName, "it is a file of the kernel, not a savestate");
}

SavestateFile::SavestateFile(const SameFile& same) : OpenFile(OpenSame(same.open.name())) {
  // The very file open for the save, which is regular; anything else is not written.
  if (!HasIdentity(same.identity)) {
    CheckRegular();  // a device, say, is named as such
    throw FileFailure("save", name(), "another file took its name during the save");
  }
}

void SavestateFile::CheckRegular() {
  if (Type() != S_IFREG) throw NotARegularFile(name());
}

void SavestateFile::LockForSave() {
  const auto giveUp = std::chrono::steady_clock::now() + LockPatience;
  for (;;) {
    const Lock lock = TryLock();
    // No lock support (some network file systems): saves there cannot take turns.
    if (lock != Lock::HeldElsewhere) return;
    if (std::chrono::steady_clock::now() >= giveUp)
      throw FileFailure("save", name(), "another program is saving it; try again in a moment");
    std::this_thread::sleep_for(LockPoll);
  }
}

}  // namespace savestate
