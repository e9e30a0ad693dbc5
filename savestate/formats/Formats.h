#pragma once
// Every kind of savestate the editor recognises, in the order they are tried. The load,
// the save, the open dialog's filter, the fuzz targets and the tests all read this list.

#include <span>

#include "savestate/formats/Format.h"

namespace savestate {

std::span<const Format> Formats();

// The first format that claims a file by its first bytes (ClaimSize, or all of a shorter
// file), or none: a file with no recognised header.
const Format* ClaimingFormat(ByteSpan first);

}  // namespace savestate
