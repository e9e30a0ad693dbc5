// Mesen 0.9 savestates: "MST", the versions, the mapper and the ROM's SHA-1, from the
// emulator itself a zlib-packed screenshot, then the ROM's name and a size-prefixed block
// per component, the memory manager's holding the RAM after three 32-bit values. The
// libretro core writes no screenshot and pads its state with zeros.
#include <algorithm>
#include <cctype>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::size_t ScreenshotSize = 256 * 240 * 2;

Bytes MesenState(const Bytes& ram, bool screenshot, std::string_view romName) {
  Bytes state;
  Append(state, "MST");
  Append32(state, 0x000909);
  Append32(state, 13);
  Append(state, Bytes{0, 0, 0});  // mapper 0, submapper 0
  Append(state, "0123456789ABCDEF0123456789ABCDEF01234567");
  if (screenshot) {
    Bytes pixels(ScreenshotSize);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 512 % 64);
    const Bytes stream = ZlibStream(pixels, 6);
    Append32(state, static_cast<std::uint32_t>(stream.size()));
    Append(state, stream);
  }
  Append32(state, static_cast<std::uint32_t>(romName.size()));
  Append(state, romName);
  for (const std::size_t size : {0x2Du, 0x951u}) {  // the CPU's and the PPU's blocks
    Append32(state, static_cast<std::uint32_t>(size));
    Append(state, RandomBytes(size, static_cast<unsigned>(size)));
  }
  Append32(state, static_cast<std::uint32_t>(12 + ram.size()));
  for (const std::uint32_t value : {0x804u, 0x804u, 0x800u}) Append32(state, value);
  Append(state, ram);
  Append32(state, 0x1A0);  // the APU's block
  Append(state, RandomBytes(0x1A0, 5));
  return state;
}

// Whether the bytes after the SHA-1 are a screenshot: a length, then a zlib stream of that
// length that inflates to a whole picture.
bool HasScreenshot(ByteView state, std::uint32_t formatVersion) {
  if (formatVersion < 13 || state.size() < 58) return false;
  const std::uint32_t size = Read32(state, 54);
  if (size > state.size() - 58) return false;
  try {
    return Inflate(state.subspan(58, size)).size() == ScreenshotSize;
  } catch (const BadFile&) {
    return false;
  }
}

}  // namespace

Bytes MesenCore(const Bytes& ram) {
  Bytes core = MesenState(ram, false, "Orvo III (U).nes");
  core.resize(0x2000, 0);
  return core;
}

Bytes MesenCoreNamedLikeZlib(const Bytes& ram) { return MesenState(ram, false, "x^Orvo III (U).nes"); }

Bytes Mesen(const Bytes& ram) { return MesenState(ram, true, "Orvo III (U).nes"); }

std::size_t RamInMesen(ByteView state) {
  Cursor at(state);
  at.Expect("MST", "the Mesen magic");
  at.U32("the emulator version");
  const std::uint32_t formatVersion = at.U32("the format version");
  Check(formatVersion >= 12, "a format version before 12");
  at.Take(3, "the mapper");
  const std::string sha1 = at.Text(40, "the ROM's SHA-1");
  Check(sha1.size() == 40 &&
            std::all_of(sha1.begin(), sha1.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }),
        "the ROM's SHA-1 is not 40 upper-case hex digits");
  if (HasScreenshot(state, formatVersion)) at.Take(at.U32("the screenshot's length"), "the screenshot");
  at.Take(at.U32("the ROM name's length"), "the ROM's name");
  at.Take(at.U32("the CPU block's size"), "the CPU block");
  at.Take(at.U32("the PPU block's size"), "the PPU block");
  const std::uint32_t size = at.U32("the memory manager block's size");
  Check(size >= 12 + 0x800, "the memory manager block is too small to hold the RAM");
  Cursor block(at.Take(size, "the memory manager block"));
  block.U32("the memory manager's first value");
  block.U32("the memory manager's second value");
  Check(block.U32("the RAM's size") == 0x800, "the RAM's size is not 0x800");
  return at.At() - size + 12;
}

Decoded ReadMesen(const Bytes& file) { return {file, RamInMesen(file)}; }

}  // namespace savestate::tests
