#pragma once
// Conversions between the numbers stored in the party table and the numbers shown.

#include <cstdint>
#include <optional>
#include <string_view>

namespace savestate {

// A stored 16-bit word read as unsigned: -1 is 65535.
std::uint32_t WordToUnsigned(std::int16_t word);

// The unsigned value of the last eight characters of hex text, after an optional "&H"
// prefix (either case) and zeros put in front; 0 unless those eight are all hex digits.
// For callers and tests: the load and save convert words without going through text.
std::uint32_t HexToUnsigned(std::string_view text);

// The two bytes of a 16-bit word, in the order the file stores them: low byte first.
struct WordBytes {
  std::uint8_t low;
  std::uint8_t high;
  friend bool operator==(const WordBytes&, const WordBytes&) = default;
};

// `value` rounded to a whole number (ties to even) as a byte, if it lies in 0..255.
std::optional<std::uint8_t> RoundToByte(double value);

// `value` rounded to a whole number (ties to even) as the bytes of its 16-bit two's
// complement, if it lies in -32768..65535; anything else would wrap and is refused.
std::optional<WordBytes> SplitWord(double value);

}  // namespace savestate
