#pragma once
// Replacing a whole file in one step, for savestates whose contents must be rewritten.

#include <cstdint>
#include <span>
#include <string>

#include "savestate/SavestateFile.h"

namespace savestate {

// Writes `bytes` to a temporary file in the folder of the file `fileName` names, with
// `ownership`, flushes it to disk and renames it over that file: a reader sees the old
// contents or the new ones, never a mix. A symbolic link stays one; its target is
// replaced. Throws a file-access Failure naming `fileName`, leaving the file untouched
// and no temporary file behind.
void ReplaceFile(const std::string& fileName, std::span<const std::uint8_t> bytes, const FileOwnership& ownership);

}  // namespace savestate
