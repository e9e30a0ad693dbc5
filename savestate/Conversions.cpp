/*
 * Converts between stored bytes and words and shown numbers. Doubles are rounded half-to-even and
 * then range-checked before being split into bytes.
 */
#include "savestate/Conversions.h"

#include <cmath>
#include <string>

namespace savestate {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexDigitValue(char c) {
  if (c <= '9') return c - '0';
  // OR with 0x20 lowercases an ASCII letter, so 'F' and 'f' both give 15.
  return (c | 0x20) - 'a' + 10;
}

// Rounds to the nearest whole number, a tie going to the even one.
double RoundHalfEven(double value) { return value - std::remainder(value, 1.0); }

}  // namespace

std::uint32_t WordToUnsigned(std::int16_t word) { return static_cast<std::uint16_t>(word); }

std::uint32_t HexToUnsigned(std::string_view text) {
  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) text.remove_prefix(2);
  if (text.empty()) return 0;
  // Seven zeros guarantee at least eight characters: "1F" becomes "00000001F", whose last eight
  // are "0000001F" = 31. Only the last eight digits of longer text count.
  const std::string padded = "0000000" + std::string(text);
  const std::string_view last8 = std::string_view(padded).substr(padded.size() - 8);
  std::uint32_t value = 0;
  for (char c : last8) {
    if (!IsHexDigit(c)) return 0;
    value = value * 16 + HexDigitValue(c);
  }
  return value;
}

std::optional<std::uint8_t> RoundToByte(double value) {
  const double whole = RoundHalfEven(value);
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  if (!(whole >= 0 && whole <= 255)) return std::nullopt;
  return static_cast<std::uint8_t>(whole);
}

std::optional<WordBytes> SplitWord(double value) {
  const double whole = RoundHalfEven(value);
  if (!(whole >= -32768 && whole <= 65535)) return std::nullopt;
  // Going through int32 wraps negatives into two's complement: -1 becomes 0xFFFF, giving low 0xFF
  // and high 0xFF.
  const auto word = static_cast<std::uint16_t>(static_cast<std::int32_t>(whole));
  return WordBytes{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

}  // namespace savestate
