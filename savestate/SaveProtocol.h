#pragma once
// How a save writes a savestate: all of it or nothing, never over newer progress unasked,
// and never over what another program wrote meanwhile. SaveProtocol.cpp runs steps 2-7.
//
// The steps, in order, each inside the ones before it:
//
//  1. Check every value of the panels (Process.cpp). A value that does not fit stops the
//     save: nothing is opened, locked, backed up or written.
//  2. Open the file and lock it (flock), waiting about a second at most for another
//     program's save to end; hold SIGINT, SIGTERM, SIGHUP and SIGQUIT until the save has
//     ended, and ignore SIGXFSZ so that a write past the file-size limit fails as a write.
//     Only regular files are opened, and none on a proc or sysfs file system.
//  3. Note the file's version (device, inode, size, change time), read it and find the
//     party table in it (in the file, or in its decoded data).
//  4. Compare the table with the fingerprint the last load of this name took. When the
//     party differs and the caller asked for it, stop with PartyChanged: nothing written.
//  5. Make the backup (SaveBackups.h), when the caller passed a backup folder: a copy of
//     the whole file as it is now, under the lock.
//     A backup that cannot be made stops the first save of the file in a run before its
//     first write; a later save of it goes on without one.
//  6. Write, in one of three ways (SaveWay); each checks the file-size limit and reserves
//     the space it needs before its first write, and never writes a file that its own
//     load would refuse. Just before the commit (the rename, or the first write into the
//     file) the name must still hold the version of step 3: an emulator does not take the
//     lock, and its save meanwhile would be lost. When it changed, nothing is written and
//     the save goes back to step 2, reading what the emulator wrote; after three versions
//     within one save it fails, saying that another program keeps writing the file.
//  7. Close the file, which unlocks it, and let held signals act. The caller then loads
//     the file again into the panels.
//
// The three ways of writing, and what each guarantees:
//
//  - InPlace (the party lies in the file as stored): the person and level bytes in one
//    pass, then each word with an open and close of its own. The table's bytes as read
//    are kept in memory; when anything fails during the writes (memory running out
//    included) they are written back and the file is cut to its old size, so that the
//    file is as it was. The writes are not flushed: like any program's writes they reach
//    the disk with the page cache, and a power cut may lose them.
//  - Replaced (the file is rewritten whole, such as a compressed savestate): the new file
//    is made in the same folder, unnamed (O_TMPFILE) where the file system allows, with
//    the old file's owner, group, permission bits and extended attributes (ACLs
//    included), flushed to disk, named, renamed over the old one and the folder flushed.
//    The savestate is the old file or the new one, also after a crash. A temporary name
//    that a killed save left is removed by the next save in that folder (NewFile.h).
//  - Overwritten (the same, where a rename would not give the same file to its users: a
//    file with several links, an owner or attributes that cannot be given to a new file,
//    a folder where no new file can be made, a rename refused for any reason but one
//    that means the file cannot be written): the file is written from its start, cut to
//    the new size and flushed. The old contents are kept in memory; when anything fails
//    they are written back, the file cut to its old size and flushed. Only a crash in the
//    middle can leave a mix, which the backup of step 5 covers.
//
// A failure names the file and the system's reason; when the roll-back failed as well, it
// says so. The window logs which way each save took (for debugging, not for the user).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "savestate/Failure.h"
#include "savestate/PartyFingerprint.h"
#include "savestate/SavestateFile.h"

namespace savestate {

class SaveBackups;

enum class SaveWay { InPlace, Replaced, Overwritten };

// "in place", "replaced", "overwritten".
std::string_view SaveWayName(SaveWay way);

struct SaveOptions {
  // Where step 5 keeps its backups; none: no backup (tests, fuzz targets, tools).
  SaveBackups* backups = nullptr;
  // Step 4: stop with PartyChanged when the file's party is not the one last loaded from it.
  bool stopIfPartyChanged = false;
};

// Runs in step 6 of every save just before the check that the file is still the version
// read, on every attempt; none in the program. Where tests write the file as an emulator
// would. An empty function removes it.
void SetBeforeCommitHook(std::function<void()> hook);

// The file's party has changed since it was loaded; nothing was written. Not a Failure:
// the window asks whether to save over it.
class PartyChanged : public std::runtime_error {
public:
  explicit PartyChanged(const std::string& fileName)
      : std::runtime_error("the party of \"" + fileName + "\" has changed since it was loaded") {}
};

// One field a save writes, its value checked: its bytes as the table stores them, at its
// place in the table.
struct FieldWrite {
  std::size_t index = 0;  // of its first byte, from the table's first byte
  std::array<std::uint8_t, 2> bytes{};
  std::size_t length = 1;  // 1: a person or level byte; 2: a word, low byte first
};

// Runs steps 2-7 on `fileName`, writing `fields` into its party table; `file` holds the
// open file meanwhile and is empty again afterwards. `loaded`: the fingerprint of the
// party the last load of this name read, if any. Returns the way the file was written.
SaveWay SaveParty(std::optional<SavestateFile>& file, const std::string& fileName,
                  const std::vector<FieldWrite>& fields, std::optional<PartyFingerprint> loaded,
                  const SaveOptions& options);

}  // namespace savestate
