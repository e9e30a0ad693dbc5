/*
 * Helpers for the emulator round trips. ReadConsoleRam lets the format that claims a file's
 * opening bytes locate the console RAM, then copies RamSize bytes from the file or from the
 * decoded bytes the format hands back. PartyEdits, EditedTable and RamWith build the RAM image the
 * edits must produce. FirstDifference reports where two images part.
 */
#include "ConsoleRam.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "SavestateFixture.h"
#include "savestate/formats/Formats.h"

namespace savestate::tests::emulators {

FoundRam ReadConsoleRam(const std::string& fileName) {
  const Bytes file = ReadFile(fileName);
  const ByteSpan bytes(file);
  // Only the first ClaimSize bytes are offered, or the whole file when it is shorter.
  const Format* format = ClaimingFormat(bytes.first(std::min(ClaimSize, bytes.size())));
  if (format == nullptr) throw std::runtime_error(fileName + ": no format claims it");
  RamPlace place;
  try {
    place = format->locate(bytes);
  } catch (const Unreadable& error) {
    throw std::runtime_error(fileName + ": " + WhatItIs(*format, error));
  }
  // When the format decoded the file, place.offset counts into the decoded bytes, not the file.
  const Bytes& holder = place.decoded ? *place.decoded : file;
  // The RAM must fit within whichever bytes hold it; otherwise the copy below would read past
  // their end.
  if (place.offset + RamSize > holder.size()) throw std::runtime_error(fileName + ": the RAM lies past the end");
  FoundRam found;
  found.format = format->description;
  found.fileSize = file.size();
  found.offset = place.offset;
  // Left empty when the RAM lies in the file as stored, which is how Where chooses its wording.
  if (place.decoded) found.decodedSize = place.decoded->size();
  found.ram.assign(holder.begin() + static_cast<std::ptrdiff_t>(place.offset),
                   holder.begin() + static_cast<std::ptrdiff_t>(place.offset + RamSize));
  return found;
}

std::string Where(const FoundRam& found) {
  if (found.decodedSize)
    return "at offset " + std::to_string(found.offset) + " of " + std::to_string(*found.decodedSize) + " bytes decoded";
  return "at offset " + std::to_string(found.offset) + " of the file";
}

// Slot 1's person 0xFF has no list entry, so entering it selects nobody.
const std::array<Record, SlotCount>& PartyEdits() {
  static const std::array<Record, SlotCount> edits{{
      {11, 255, 65535, 65535, 65535},
      {0xFF, 0, 0, 0, 0},  // no person in the list
      {0, 1, 1, 1, 1},
      {3, 99, 999, 500, 40000},
      {7, 128, 32768, 256, 12345},
      {1, 50, 300, 77, 65534},
      {9, 200, 65535, 0, 54321},
      {10, 42, 4242, 4242, 42424},
      {5, 254, 1000, 999, 100},
  }};
  return edits;
}

Bytes EditedTable(const Bytes& table, const std::array<Record, SlotCount>& party) {
  Bytes edited = table;
  for (int slot = 0; slot < SlotCount; ++slot) {
    Record record = party[static_cast<std::size_t>(slot)];
    // A person code with no entry leaves the byte already stored at the start of the slot's
    // record. Slot 1 therefore keeps table[SlotStride].
    if (record.person >= PersonCount) record.person = edited[static_cast<std::size_t>(slot * SlotStride)];
    PutRecord(edited, slot, record, 0);
  }
  return edited;
}

Bytes RamWith(const Bytes& table, const Bytes& mirror) {
  // Starting from ExpectedRam makes every byte outside the two copied ranges what the ROM alone
  // should leave.
  Bytes ram = ExpectedRam();
  std::copy(table.begin(), table.end(), ram.begin() + TableAddress);
  std::copy(mirror.begin(), mirror.end(), ram.begin() + MirrorAddress);
  return ram;
}

std::string FirstDifference(const Bytes& ram, const Bytes& expected) {
  if (ram.size() != expected.size())
    return std::to_string(ram.size()) + " bytes, expected " + std::to_string(expected.size());
  // The sizes were checked equal above, so this mismatch, which takes no end for expected, stays
  // within expected.
  const auto [at, _] = std::mismatch(ram.begin(), ram.end(), expected.begin());
  if (at == ram.end()) return {};
  const auto address = static_cast<unsigned>(at - ram.begin());
  char text[64];
  // A first difference at $0600 holding 0x00 where 0x05 was expected reads "$0600: 0x00, expected
  // 0x05".
  std::snprintf(text, sizeof text, "$%04X: 0x%02X, expected 0x%02X", address, ram[address], expected[address]);
  std::size_t differing = 0;
  // Counts every differing byte, not only the first, so one stray byte can be told from a wholly
  // different image.
  for (std::size_t i = 0; i < ram.size(); ++i) differing += ram[i] != expected[i];
  return std::string(text) + " (" + std::to_string(differing) + " bytes differ)";
}

}  // namespace savestate::tests::emulators
