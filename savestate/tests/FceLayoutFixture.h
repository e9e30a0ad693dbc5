#pragma once
// Synthetic emulator savestates: classic "FCS" files and "FCSX" files, stored plainly or
// zlib-compressed, built section by section the way the emulators write them.

#include <cstdint>
#include <optional>
#include <string>

#include "FixtureBytes.h"

namespace savestate::tests {

// Section 1's CPU registers before the RAM: "PC A P X Y S" in classic files and early
// FCSX ones, "PC A X Y S P DB" in FCSX files since the emulator's version 2.2.2.
enum class CpuLayout { Classic, WithDataBank };

// The screen buffer section: a picture, as FCEUX writes; noise, which deflate cannot
// shrink; or none, as the libretro core of the emulator writes.
enum class Screen { Picture, Noise, None };

struct StateShape {
  CpuLayout cpu = CpuLayout::Classic;
  bool cpuSectionFirst = true;  // the emulators write it first; a reader must not rely on it
  Screen screen = Screen::Picture;
};

// Stores `value` little-endian, as the containers store every size, at `bytes[at]` on.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value);

// The sections of a savestate whose console RAM holds `ram` (0x800 bytes), with a PPU
// section and a screen buffer around it, about 78 KB in all (4 KB without the screen).
Bytes Sections(const Bytes& ram, const StateShape& shape, unsigned seed);

// The offset of the RAM inside what Sections returns.
std::size_t RamOffset(const Bytes& sections);

// A classic "FCS" file holding the sections, written by the emulator's `version`.
Bytes ClassicState(const Bytes& sections, std::uint32_t version = 9812);

// An "FCSX" file holding the sections: compressed at `level` (1..9), or stored as they
// are when there is none.
inline constexpr std::uint32_t FcsxVersion = 20604;
Bytes FcsxState(const Bytes& sections, std::optional<int> level);

// The parts of an "FCSX" file, its payload inflated.
struct FcsxParts {
  std::string magic;
  std::uint32_t payloadSize = 0;
  std::uint32_t version = 0;
  std::uint32_t storedSize = 0;
  Bytes payload;
};
FcsxParts ReadFcsx(const Bytes& file);

// Any classic "FCS" or "FCSX" file, its header fields, sizes and stream checked and its
// sections walked to the one 0x800-byte "RAM" sub-chunk of section 1. A compressed file
// decodes to its header but for the stored size, then its inflated sections.
Decoded ReadFceux(const Bytes& file);

// What a RAM image holds around the party: random bytes, which deflate cannot shrink, so a
// packed RAM keeps its length whatever the party; or mostly zeros among a few values, as a
// game's RAM is, which deflate packs to a length that changes with the party.
enum class RamContent { Random, Compressible };

// 0x800 bytes of RAM with the party of `records` at $0300.
Bytes RamWithParty(const Record (&records)[SlotCount], unsigned seed, RamContent content = RamContent::Random);

}  // namespace savestate::tests
