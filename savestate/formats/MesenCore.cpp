// The state of the Mesen 0.9 libretro core ("MST"): a header naming the emulator, the
// format and the ROM, then one size-prefixed block per component: the CPU, the PPU, then
// the memory manager, whose block holds three 32-bit values and then the RAM.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::size_t RomNameAt = 54;  // after the versions, the mapper and the ROM's SHA-1
constexpr std::size_t RamInMemoryManager = 12;

}  // namespace

RamPlace LocateMesenCoreState(ByteSpan state) {
  Cursor blocks(state, RomNameAt, "whose blocks run past the end of its data");
  blocks.Skip(blocks.U32());  // the ROM's name
  blocks.Skip(blocks.U32());  // the CPU
  blocks.Skip(blocks.U32());  // the PPU
  const std::uint32_t size = blocks.U32();
  const std::size_t at = blocks.at();
  Cursor memory(blocks.Take(size), 8, "whose memory holds no console RAM");
  if (memory.U32() != RamSize || size < RamInMemoryManager + RamSize)
    throw Unreadable("whose memory holds no console RAM");
  return {at + RamInMemoryManager, std::nullopt, {}};
}

}  // namespace savestate
