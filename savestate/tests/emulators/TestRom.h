#pragma once
// The test ROM of the emulator round trips, made here rather than taken from any game: an
// iNES file (mapper 0, 16 KiB PRG, 8 KiB CHR) whose program, at reset, fills the console's
// 2 KiB RAM with a known pattern, writes a party table, copies it once to $0600, writes
// markers at $0000, and then copies the party table ($0300-$03D7) to $0600-$06D7 forever.
// Nothing else ever changes the RAM: no interrupt is enabled and the loop uses no stack, so
// a savestate made after a load shows in its mirror exactly the party the game saw.

#include <array>
#include <cstdint>
#include <vector>

#include "savestate/PartyTable.h"

namespace savestate::tests::emulators {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t ConsoleRamSize = 0x800;
inline constexpr std::size_t TableAddress = 0x300;
inline constexpr std::size_t MirrorAddress = 0x600;
inline constexpr std::size_t TableBytes = SlotCount * SlotStride;  // 216: $0300-$03D7
inline constexpr std::size_t MarkerAddress = 0x000;

// The 16 marker bytes at $0000.
inline constexpr std::array<std::uint8_t, 16> Markers{'O', 'R', 'V', 'O', '3', '-', 'E',  'M',
                                                      'U', '-', 'T', 'E', 'S', 'T', 0x5A, 0xA5};

// The party the ROM writes: the record of slot k's 24 bytes.
Bytes RomTable();

// The RAM image the ROM leaves once it has started: the pattern, the markers, the table
// and its mirror.
Bytes ExpectedRam();

// Whether the game has run in `ram`: its markers are written and the mirror at $0600 shows
// the table at $0300, as after any frame the game ran, also on a state just loaded.
bool GameRan(const Bytes& ram);

// The whole .nes file.
Bytes TestRom();

}  // namespace savestate::tests::emulators
