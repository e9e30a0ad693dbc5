#pragma once
// The names of backups and of their folders. A backup is "<base>.<UTC yyyyMMdd-HHmmss>",
// with "-<n>" when that name is taken, where the base stands for one savestate name alone:
// the name itself, or for a long one its start and a hash of the whole, so that the whole
// fits in 255 bytes and two long names that begin alike keep apart. And the pruning of a
// folder's older backups of one base.

#include <chrono>
#include <string>

namespace savestate {

// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 character.
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes);

// The base for the savestate file name `fileName`: the name when it has at most 218 bytes;
// else its first 218 bytes or fewer, cut at a character boundary, then "~" and 16 hex
// digits of a hash of the whole name. A kept name is never as long as a cut one, so no
// two names share a base but by a chance of the hash.
std::string BackupBase(const std::string& fileName);

// The name of the folder of backups of the savestates in `folder` (an absolute path):
// "<its last name, cut to 64 bytes>-<16 hex digits of a hash of the path>", "root" for "/".
std::string PoolName(const std::string& folder);

// The name of a backup of `base` made at `utc`, with counter `n` (0: none).
std::string BackupName(const std::string& base, std::chrono::system_clock::time_point utc, int n);

// Deletes all but the newest `kept` backups of `base` in `folder`: only regular files whose
// names BackupName can give. One that cannot be deleted stays.
void PruneBackups(const std::string& folder, const std::string& base, std::size_t kept);

}  // namespace savestate
