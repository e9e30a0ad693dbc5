#pragma once
// The sections that FCE Ultra, FCEUX and the FCEUmm core store a console's state in: a
// 1-byte type, a 32-bit size and the body; section 1's body is sub-chunks of a 4-byte
// name, a 32-bit size and the bytes, one of them the console RAM.

#include "savestate/formats/Format.h"

namespace savestate {

// The offset of the 0x800-byte "RAM" sub-chunk of section 1 among the sections that fill
// [begin, end) of `bytes`. Throws Unreadable when the sections do not lead there.
std::size_t FindSectionRam(ByteSpan bytes, std::size_t begin, std::size_t end);

}  // namespace savestate
