#pragma once
// The names of backups: "<savestate name>.<UTC yyyyMMdd-HHmmss>", with "-<n>" when that
// name is taken, the savestate's name cut so that the whole fits in 255 bytes; and the
// pruning of a folder's older backups of one name.

#include <chrono>
#include <string>

namespace savestate {

// The savestate's file name, cut at a character boundary to leave room for the suffix.
std::string BackupBase(const std::string& fileName);

// The name of a backup of `base` made at `utc`, with counter `n` (0: none).
std::string BackupName(const std::string& base, std::chrono::system_clock::time_point utc, int n);

// Deletes all but the newest `kept` backups of `base` in `folder`: only regular files whose
// names BackupName can give. One that cannot be deleted stays.
void PruneBackups(const std::string& folder, const std::string& base, std::size_t kept);

}  // namespace savestate
