#pragma once
// The project's own reader of a savestate's console RAM, for the emulator round trips: the
// format that claims the file's first bytes locates the RAM, in the file or in its decoded
// bytes. And the party the round trips edit, with the RAM it must leave.

#include <array>
#include <optional>
#include <string>

#include "SavestateFixture.h"
#include "TestRom.h"

namespace savestate::tests::emulators {

struct FoundRam {
  std::string format;  // what the format calls the file
  std::size_t fileSize = 0;
  std::size_t offset = 0;                  // of the RAM's first byte, in the decoded bytes when there are some
  std::optional<std::size_t> decodedSize;  // none: the RAM lies in the file as stored
  Bytes ram;                               // ConsoleRamSize bytes
};

// Reads the file and finds its RAM; throws std::runtime_error when no format claims it or
// the format cannot read it.
FoundRam ReadConsoleRam(const std::string& fileName);

// "at offset 72 of 5080 bytes decoded" or "at offset 93 of the file".
std::string Where(const FoundRam& found);

// The party the round trips enter (EnterParty), extremes included: level 255, HP, Ki and
// experience 65535, zeros, and a slot with no person selected, whose stored byte stays.
const std::array<Record, SlotCount>& PartyEdits();

// The party table (216 bytes) that entering `party` makes of `table`.
Bytes EditedTable(const Bytes& table, const std::array<Record, SlotCount>& party);

// The ROM's RAM with `table` at $0300, and at $0600 the mirror `mirror`.
Bytes RamWith(const Bytes& table, const Bytes& mirror);

// The first byte at which two RAM images differ, described: "$0301: 0x07, expected 0xFF",
// or empty when they are equal.
std::string FirstDifference(const Bytes& ram, const Bytes& expected);

}  // namespace savestate::tests::emulators
