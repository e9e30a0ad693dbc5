#pragma once
// Copies of savestates as they were just before a save changed them: the step of the save
// protocol (SaveProtocol.h) that runs under its lock, after the values are checked and
// before the first write.
//
// Backups go into one folder per savestate folder, "<backups>/<folder name>-<hash of its
// path>/", which holds a file "source-folder" naming that folder, so that savestates of one
// name in different folders keep separate pools and each backup tells where it belongs.
// Names are those of BackupNames.h, one base per savestate name; the newest KeptPerName of
// each base are kept, so a save prunes only copies of its own file.

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "savestate/SavestateFile.h"

namespace savestate {

class SaveBackups {
public:
  static constexpr std::size_t KeptPerName = 20;

  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `folder`: where backups go (BackupFolder.h); empty when there is no usable one.
  explicit SaveBackups(std::string folder, Clock now = &std::chrono::system_clock::now)
      : folder_(std::move(folder)), now_(std::move(now)) {}

  // Copies the open, locked savestate before the save writes it: the first time in this
  // run, or again when `partyChanged` (its party is not the one last loaded, so no backup
  // of this run holds it). An empty file needs none. The copy is written unnamed, with the
  // savestate's permission bits, holes kept, flushed, then named: a backup name always
  // holds a whole copy.
  // When no copy can be made, for whatever reason (no folder, one that cannot be made or
  // written, a full disk), the first save of the file in this run stops before its first
  // write with a file-access Failure: "no backup could be made", the backup folder, why,
  // and what the player can do. Later saves of that file try again, and go on without a
  // backup when it still cannot be made.
  void Keep(const SavestateFile& file, bool partyChanged);

private:
  // The folder of backups for the savestate folder `source`, made when missing.
  std::string PoolFor(const std::string& source) const;
  void Copy(const SavestateFile& file, const std::string& pool, const std::string& base) const;

  std::string folder_;
  Clock now_;
  std::set<std::string> saved_;   // savestates of which this run holds a backup
  std::set<std::string> warned_;  // savestates whose save this run refused for want of a backup
};

}  // namespace savestate
