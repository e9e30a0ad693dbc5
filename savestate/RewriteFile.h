#pragma once
// Writing a savestate anew as a whole, for formats whose stored bytes all change when the
// party does (a compressed savestate): the Replaced and Overwritten ways of step 6 of the
// save protocol (SaveProtocol.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "savestate/SaveProtocol.h"
#include "savestate/SavestateFile.h"

namespace savestate {

// Makes `replacement` the contents of the open, locked `file`: replaced by a rename where
// the new file is the same file to its users, overwritten in place otherwise. Just before
// the rename or the first write into the file, asks `stillAsRead`; when that says the file
// changed, writes nothing into it and returns none. Returns the way taken. Throws a
// file-access Failure naming the file, leaving it as it was and no temporary file behind.
std::optional<SaveWay> RewriteFile(SavestateFile& file, std::span<const std::uint8_t> replacement,
                                   const std::function<bool()>& stillAsRead);

}  // namespace savestate
