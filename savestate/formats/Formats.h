#pragma once
// Every kind of savestate the editor recognises, in the order they are tried. The load,
// the save, the open dialog's filter, the fuzz targets and the tests all read this list.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "savestate/formats/Format.h"

namespace savestate {

std::span<const Format> Formats();

// The first format that claims a file by its first bytes (ClaimSize, or all of a shorter
// file), or none: a file with no recognised header. A shorter file that no format claims is
// judged again as a save that grows it leaves it, padded with zeros, so that a save never
// turns a file the load edits into one it refuses.
const Format* ClaimingFormat(ByteSpan first);

// What a refusal says of a file that `claimant` claimed: "it is a Mednafen savestate whose
// compressed data is damaged", "it is a PNG image, not a savestate".
std::string WhatItIs(const Format& claimant, const Unreadable& why);

// The first ClaimSize bytes of a file, zeros past the end of a shorter one.
std::array<std::uint8_t, ClaimSize> PaddedFirstBytes(ByteSpan file);

}  // namespace savestate
