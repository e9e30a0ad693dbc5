// The save's conversions of a number to stored bytes, for any double (bit patterns from the
// input, and the values of texts): a byte or a word is stored exactly when the number
// rounds (ties to even) into its range, the stored bytes are that whole number's low bits,
// and the load shows the stored word as the number again (plus 65536 when negative).

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "savestate/Conversions.h"
#include "savestate/TextValue.h"

namespace {

using fuzz::Require;

void CheckByte(double value, double whole) {
  const auto byte = savestate::RoundToByte(value);
  Require(byte.has_value() == (whole >= 0 && whole <= 255), "a byte is refused or taken wrongly");
  if (byte) Require(*byte == whole, "a byte is not the rounded number");
}

void CheckWord(double value, double whole) {
  const auto bytes = savestate::SplitWord(value);
  Require(bytes.has_value() == (whole >= -32768 && whole <= 65535), "a word is refused or taken wrongly");
  if (!bytes) return;
  const auto bits = static_cast<std::uint16_t>(bytes->high << 8 | bytes->low);
  Require(bits == static_cast<std::uint16_t>(static_cast<std::int32_t>(whole)), "a word's bytes are wrong");
  const double shown = savestate::WordToUnsigned(static_cast<std::int16_t>(bits));
  Require(shown == (whole < 0 ? whole + 65536 : whole), "a stored word does not show its number");
}

void Check(double value) {
  const double whole = std::nearbyint(value);  // the default rounding: to nearest, ties to even
  CheckByte(value, whole);
  CheckWord(value, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Require(std::fegetround() == FE_TONEAREST, "the rounding mode changed");
  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    Check(bits);
  }
  Check(savestate::ReadNumber(std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
