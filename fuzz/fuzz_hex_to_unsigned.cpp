// HexToUnsigned on arbitrary text, and WordToUnsigned on arbitrary words: the value is that
// of the last eight characters when they are all hex digits and 0 otherwise, an "&H" prefix
// and anything before those eight change nothing, printed numbers read back as themselves,
// and a word reads as its unsigned 16 bits.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "savestate/Conversions.h"

namespace {

using fuzz::Require;
using savestate::HexToUnsigned;

bool HasHexPrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h');
}

// The value of the last eight characters read by std::from_chars, 0 unless all are digits.
std::uint32_t LastEightByFromChars(std::string_view text) {
  if (HasHexPrefix(text)) text.remove_prefix(2);
  if (text.size() > 8) text.remove_prefix(text.size() - 8);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void CheckText(const std::string& text) {
  const std::uint32_t value = HexToUnsigned(text);
  Require(value == LastEightByFromChars(text), "wrong value of \"" + text + "\"");
  if (!HasHexPrefix(text)) Require(HexToUnsigned("&H" + text) == value, "the &H prefix counts");
  if (!HasHexPrefix(text)) Require(HexToUnsigned("&h" + text) == value, "the &h prefix counts");
  std::string_view digits(text);
  if (HasHexPrefix(digits)) digits.remove_prefix(2);
  if (digits.size() > 8 && !HasHexPrefix(digits.substr(digits.size() - 8)))
    Require(HexToUnsigned(digits.substr(digits.size() - 8)) == value, "characters before the last eight count");
}

void CheckPrintedNumber(std::uint32_t number) {
  char text[32];
  for (const char* format : {"%X", "%x", "&H%X", "&h%08x", "junk%08X", "%016X"}) {
    std::snprintf(text, sizeof text, format, number);
    Require(HexToUnsigned(text) == number, std::string("printed number reads back wrong: ") + text);
  }
}

void CheckWord(std::int16_t word) {
  const auto bits = static_cast<std::uint16_t>(word);
  Require(savestate::WordToUnsigned(word) == bits, "a word does not read as its unsigned 16 bits");
  char text[8];
  std::snprintf(text, sizeof text, "%04X", bits);
  Require(savestate::WordToUnsigned(word) == HexToUnsigned(text), "a word reads other than its hex text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckText(std::string(reinterpret_cast<const char*>(data), size));
  if (size >= 4) {
    std::uint32_t number;
    std::memcpy(&number, data, sizeof number);
    CheckPrintedNumber(number);
    CheckWord(static_cast<std::int16_t>(number));
  }
  return 0;
}
