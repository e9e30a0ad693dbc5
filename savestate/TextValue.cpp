#include "savestate/TextValue.h"

#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "savestate/Failure.h"

namespace savestate {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text with every blank removed: blanks never end or change a number.
std::string WithoutBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (!IsBlank(c)) result += c;
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// E or D, in either case; any other character (a NUL too) ends the number.
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (IsDigit(c)) value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// "&H1F" or "&O17": the digits after the prefix as far as they go, in that base.
double ReadRadixNumber(std::string_view digits, int base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) break;
    value = value * base + digit;
    if (value > UINT32_MAX) return HUGE_VAL;
  }
  if (value <= UINT16_MAX) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

// Length of the run of decimal digits at the start of `text`.
std::size_t DigitRun(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// The longest prefix of `text` that is a decimal number, with a "D" exponent turned into
// "E" so that strtod reads it; empty when the text does not begin with a number.
std::string DecimalPrefix(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const std::size_t integerDigits = DigitRun(text.substr(end));
  end += integerDigits;
  std::size_t fractionDigits = 0;
  if (end < text.size() && text[end] == '.') {
    fractionDigits = DigitRun(text.substr(end + 1));
    ++end;
    end += fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return {};

  std::string number(text.substr(0, end));
  if (end < text.size() && IsExponentLetter(text[end])) {
    std::size_t exponentEnd = end + 1;
    if (exponentEnd < text.size() && (text[exponentEnd] == '+' || text[exponentEnd] == '-')) ++exponentEnd;
    const std::size_t exponentDigits = DigitRun(text.substr(exponentEnd));
    if (exponentDigits > 0) {
      number += 'e';
      number += text.substr(end + 1, exponentEnd - end - 1 + exponentDigits);
    }
  }
  return number;
}

// strtod in the "C" locale, whatever locale the program runs in.
double ParseDecimal(const std::string& number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

double ReadNumber(std::string_view text) {
  const std::string compact = WithoutBlanks(text);
  const std::string_view view = compact;
  if (view.size() >= 2 && view[0] == '&') {
    const char prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(view[1])));
    if (prefix == 'H') return ReadRadixNumber(view.substr(2), 16);
    if (prefix == 'O') return ReadRadixNumber(view.substr(2), 8);
  }
  const std::string number = DecimalPrefix(view);
  return number.empty() ? 0.0 : ParseDecimal(number);
}

double TextValue(std::string_view text) {
  const double value = ReadNumber(text);
  if (std::isinf(value))
    throw Failure(FailureKind::Overflow, "The number \"" + std::string(text) + "\" is too large to be read.");
  return value;
}

}  // namespace savestate
