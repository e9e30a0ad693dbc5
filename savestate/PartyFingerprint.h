#pragma once
// A short fingerprint of a party table's bytes, taken at each load, so that a save can tell
// whether the file's party is still the one that was loaded without a second copy of it.

#include <cstdint>
#include <span>

namespace savestate {

using PartyFingerprint = std::uint64_t;

// FNV-1a over the bytes: tables that differ in any byte differ here but by chance.
constexpr PartyFingerprint FingerprintOf(std::span<const std::uint8_t> table) {
  PartyFingerprint hash = 0xcbf29ce484222325;
  for (std::uint8_t byte : table) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

}  // namespace savestate
