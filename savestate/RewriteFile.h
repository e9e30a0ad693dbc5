#pragma once
// Writing a savestate anew as a whole, for formats whose stored bytes all change when the
// party does (a compressed savestate). SaveProtocol.h tells how and when it replaces the
// file and when it overwrites it.

#include <cstdint>
#include <span>

#include "savestate/SaveProtocol.h"
#include "savestate/SavestateFile.h"

namespace savestate {

// Makes `replacement` the contents of the open, locked `file`: replaced by a rename where
// the new file is the same file to its users, overwritten in place otherwise. Returns the
// way taken. Throws a file-access Failure naming the file, leaving it as it was and no
// temporary file behind.
SaveWay RewriteFile(SavestateFile& file, std::span<const std::uint8_t> replacement);

}  // namespace savestate
