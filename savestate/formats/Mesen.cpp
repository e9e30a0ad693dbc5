// Mesen 0.9's savestates (".mst"), and the state of its libretro core: "MST", the emulator's
// and the format's versions, the mapper and the ROM's SHA-1; then, from the emulator itself
// and of format 13 on, a zlib-packed screenshot after its 32-bit length; the ROM's name;
// then one size-prefixed block per component: the CPU, the PPU, then the memory manager,
// whose block holds three 32-bit values and then the RAM.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::size_t FormatVersionAt = 7;
constexpr std::uint32_t FirstWithScreenshot = 13;
constexpr std::size_t RomNameAt = 54;  // after the versions, the mapper and the ROM's SHA-1
constexpr std::size_t RamInMemoryManager = 12;
constexpr std::string_view PastEnd = "whose blocks run past the end of its data";

bool Claims(ByteSpan first) { return StartsWith(first, "MST"); }

RamPlace LocateFromRomName(ByteSpan state, std::size_t romNameAt) {
  Cursor blocks(state, romNameAt, std::string(PastEnd));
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

// The libretro core writes no screenshot: where the emulator's would begin, the ROM name's
// length is followed by the name. A screenshot is told apart by a zlib stream that inflates.
bool HasScreenshot(ByteSpan file) {
  constexpr std::size_t StreamAt = RomNameAt + 4;
  constexpr std::size_t Probe = 64;  // of a screenshot that inflates to 256x240 pixels of 2 bytes
  if (file.size() < StreamAt + Probe || LittleEndian32(file.subspan(FormatVersionAt)) < FirstWithScreenshot)
    return false;
  return BeginsZlibStream(file.subspan(StreamAt, Probe));
}

RamPlace Locate(ByteSpan file) {
  if (!HasScreenshot(file)) return LocateMesenCoreState(file);
  Cursor screenshot(file, RomNameAt, std::string(PastEnd));
  screenshot.Skip(screenshot.U32());
  return LocateFromRomName(file, screenshot.at());
}

}  // namespace

RamPlace LocateMesenCoreState(ByteSpan state) { return LocateFromRomName(state, RomNameAt); }

const Format MesenFormat{"a Mesen savestate", "Mesen savestates", "*.mst", Claims, Locate};

}  // namespace savestate
