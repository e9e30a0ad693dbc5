// Reads arbitrary text as a number, as every field is read, and checks what must hold for
// any text: the value never depends on blanks or on what follows a character that no
// number holds (a carriage return, a NUL), plain decimal text reads as strtod reads it,
// "&H"/"&O" numbers keep their sign rules, overflow is a failure exactly where the value
// is infinite, and the clamp always ends in range.

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "savestate/Failure.h"
#include "savestate/Process.h"
#include "savestate/TextValue.h"

namespace {

using fuzz::Require;
using savestate::ReadNumber;

bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string WithoutBlanks(const std::string& text) {
  std::string result;
  for (char c : text)
    if (!IsBlank(c)) result += c;
  return result;
}

// The text with a blank after every character, the three kinds of blank in turn.
std::string SpreadWithBlanks(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    result += " \t\n"[i % 3];
  }
  return result;
}

void CheckTextValueAgrees(const std::string& text, double value) {
  try {
    Require(SameNumber(savestate::TextValue(text), value), "TextValue differs from ReadNumber");
    Require(!std::isinf(value), "an infinite value is not an overflow failure");
  } catch (const savestate::Failure& failure) {
    Require(failure.kind() == savestate::FailureKind::Overflow, "TextValue fails other than by overflow");
    Require(std::isinf(value), "a finite value is an overflow failure");
  }
}

// A character that no number holds (a CR, a NUL, any letter but the exponent letters and
// the prefix and hexadecimal ones) ends the reading: what follows it does not count.
void CheckEndOfNumber(const std::string& text, double value) {
  const std::size_t end = text.find_first_not_of("0123456789+-.&EeDdHhOoAaBbCcFf \t\n");
  if (end == std::string::npos) return;
  Require(SameNumber(ReadNumber(text.substr(0, end)), value),
          "the text after byte " + std::to_string(static_cast<unsigned char>(text[end])) + " counts");
}

// Only digits, signs, points and E exponents (no blank, CR or D), all of which strtod reads.
void CheckPlainDecimal(const std::string& text, double value) {
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return;
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  const double expected = strtod_l(text.c_str(), &end, cLocale);
  if (end != text.c_str() + text.size()) return;
  Require(SameNumber(value, expected), "decimal text reads other than strtod: " + text);
}

// "&H"/"&O" with the digits of a 32-bit number: signed 16-bit when it fits 16 bits, else
// signed 32-bit.
void CheckRadixNumbers(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  std::uint32_t number;
  std::memcpy(&number, data, sizeof number);
  const double expected =
      number <= UINT16_MAX ? static_cast<std::int16_t>(number) : static_cast<double>(static_cast<std::int32_t>(number));
  char text[32];
  for (const char* format : {"&H%X", "&h%x", "&O%o", "&o0%o"}) {
    std::snprintf(text, sizeof text, format, number);
    Require(ReadNumber(text) == expected, std::string("wrong value of ") + text);
  }
}

class StringBox : public savestate::TextAccessor {
public:
  explicit StringBox(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

private:
  std::string text_;
};

void CheckClamp(const std::string& text, double value) {
  constexpr std::int32_t max = 65535;
  StringBox box(text);
  Process::ClampTextValue(box, max);
  const double clamped = ReadNumber(box.Text());
  Require(clamped >= 0 && clamped <= max, "the clamp leaves a value out of range");
  if (value >= 0 && value <= max) Require(box.Text() == text, "the clamp changes a value in range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = ReadNumber(text);

  Require(!std::isnan(value), "a text reads as NaN");
  CheckTextValueAgrees(text, value);
  Require(SameNumber(ReadNumber(WithoutBlanks(text)), value), "removing blanks changes the value");
  Require(SameNumber(ReadNumber(SpreadWithBlanks(text)), value), "adding blanks changes the value");
  CheckEndOfNumber(text, value);
  CheckPlainDecimal(text, value);
  CheckRadixNumbers(data, size);
  CheckClamp(text, value);
  return 0;
}
