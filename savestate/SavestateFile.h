#pragma once
// A savestate opened by name, on the file layer (OpenFile.h). Only regular files are
// opened: a directory, FIFO or device, or a file of proc or sysfs, is refused before
// anything is read from it. A name that does not exist in an existing folder is created
// as an empty file.

#include <string>

#include "savestate/OpenFile.h"

namespace savestate {

enum class OpenMode {
  ReadWrite,        // for saving: a file that cannot be written is a failure
  ReadWriteOrRead,  // for loading: a file that may not be written opens read-only
};

struct SameFile;

class SavestateFile : public OpenFile {
public:
  // Throws a file-access Failure naming the file and the system's reason.
  SavestateFile(const std::string& fileName, OpenMode mode);
  // Opens the name for writing again, refusing anything but the very file `same` has
  // open: another file renamed over the name since, or a device, is not written. Nothing
  // is created.
  explicit SavestateFile(const SameFile& same);

  const std::string& name() const { return reportName(); }

  // Waits about a second at most until no other save of this file holds it, then holds it
  // until closed; fails saying another program is saving it. Where the file system has no
  // locks, goes on without one.
  void LockForSave();

private:
  // Refuses what is open unless it is a regular file.
  void CheckRegular();
};

// The name of a file open in the same save, opened again for a write of its own, and that
// file's identity (its version as the save read it).
struct SameFile {
  const SavestateFile& open;
  const FileVersion& identity;
};

}  // namespace savestate
