#pragma once
// Composing the place of the RAM through the layers of a file: a part stored inside
// another (a block of a container), or data decoded from it (a compressed stream).

#include <functional>

#include "savestate/formats/Format.h"

namespace savestate {

// The given bytes again, around new bytes of a part stored in them.
using Rebuild = std::function<Bytes(ByteSpan given, ByteSpan newPart)>;

// The RAM found at `inPart` in a part of `size` bytes stored as it is from offset `at` of
// the given bytes. Only when the part itself had to be decoded is `rebuild` kept, to write
// the given bytes again around the part's new encoding.
RamPlace InPart(std::size_t at, std::size_t size, RamPlace inPart, Rebuild rebuild);

// The RAM found at `inDecoded` in `decoded`, which `encode` turns back into the given bytes.
RamPlace InDecoded(Bytes decoded, RamPlace inDecoded, Encoder encode);

}  // namespace savestate
