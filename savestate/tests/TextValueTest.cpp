/*
 * Table-driven tests of TextValue and ReadNumber, which read the number a text begins with. Each
 * TextCase pairs a text with the value expected, and the cases are instantiated in groups:
 * decimal, a lone sign or point, exponents, blanks, and hex and octal. CaseName turns each text
 * into the test's name. Two further groups cover numbers beyond range: TextValue throws an
 * Overflow failure that names the text, while ReadNumber answers an infinity of the number's sign.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "savestate/Failure.h"
#include "savestate/TextValue.h"

namespace savestate {
namespace {

using namespace std::string_literals;

struct TextCase {
  std::string text;
  // What TextValue must answer, compared exactly with EXPECT_EQ.
  double value;
};

// The case's text as a test name: letters and digits as they are, every other character
// spelled out ("&H 1F" is "amp_H_blank_1F"), so that ctest says which text failed.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) {
  const std::string& text = info.param.text;
  // GoogleTest rejects an empty parameter name, so the empty text needs a name of its own.
  if (text.empty()) return "empty";
  std::string name;
  // This flag puts an underscore between a spelled-out character and the letter or digit after it.
  // For example "-.5" gives "minus", then "_point", then "_5", so the name is "minus_point_5".
  bool word = false;  // the name ends in a spelled-out character
  for (char c : text) {
    // std::isalnum needs a value an unsigned char can hold, and a plain char above 127 may be
    // negative.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      if (word) name += '_';
      name += c;
      word = false;
      continue;
    }
    std::string spelled;
    switch (c) {
      case ' ': spelled = "blank"; break;
      case '\t': spelled = "tab"; break;
      case '\n': spelled = "LF"; break;
      case '\r': spelled = "CR"; break;
      case '\v': spelled = "VT"; break;
      case '\0': spelled = "NUL"; break;
      case '+': spelled = "plus"; break;
      case '-': spelled = "minus"; break;
      case '.': spelled = "point"; break;
      case ',': spelled = "comma"; break;
      case '&': spelled = "amp"; break;
      // Any other character is named by its byte value in decimal, so "(" becomes "x40".
      default: spelled = "x" + std::to_string(byte); break;
    }
    if (!name.empty()) name += '_';
    name += spelled;
    word = true;
  }
  return name;
}

class TextValueCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueCases, ReadsTheNumberTheTextBeginsWith) {
  // The name is rebuilt here so that a failure shows which text it was, even when the text holds
  // control characters.
  EXPECT_EQ(TextValue(GetParam().text), GetParam().value) << CaseName({GetParam(), 0});
}

// Reading stops at the first character that cannot continue the number. "1,5" stops at the comma,
// "0x10" at the x, and "1.2.3" at the second point. "1e-400" underflows to 0 instead of failing.
INSTANTIATE_TEST_SUITE_P(Decimal, TextValueCases,
                         ::testing::Values(TextCase{"", 0}, TextCase{"12abc", 12}, TextCase{"3-", 3},
                                           TextCase{"1e5", 100000}, TextCase{"65535", 65535}, TextCase{"+7", 7},
                                           TextCase{"-99", -99}, TextCase{".5", 0.5}, TextCase{"-.5", -0.5},
                                           TextCase{"9.", 9}, TextCase{"1.2.3", 1.2}, TextCase{"1,5", 1},
                                           TextCase{"0x10", 0}, TextCase{"abc", 0}, TextCase{"1e-400", 0}),
                         CaseName);

// A sign or point with no digit after it reads as 0 rather than failing. A sign in front of "&H"
// also gives 0, so hex takes no sign.
INSTANTIATE_TEST_SUITE_P(LoneSignOrPoint, TextValueCases,
                         ::testing::Values(TextCase{"-", 0}, TextCase{"+", 0}, TextCase{".", 0}, TextCase{"-.", 0},
                                           TextCase{"-x1", 0}, TextCase{"-&H1", 0}),
                         CaseName);

// E and D start an exponent in either case. An exponent without digits is ignored ("1e" and "1e+"
// give 1). Exponent digits stop at a point, so "1e2.5" is 100.
INSTANTIATE_TEST_SUITE_P(
    Exponent, TextValueCases,
    ::testing::Values(TextCase{"1E+2", 100}, TextCase{"1d2", 100}, TextCase{"1D-2", 0.01}, TextCase{"2.5e1x", 25},
                      TextCase{"1e", 1}, TextCase{"1e+", 1}, TextCase{"1ee2", 1}, TextCase{"1e2.5", 100},
                      // Only E and D start an exponent: a NUL ends the number like any other character.
                      TextCase{{'1', '\0', '2'}, 1}, TextCase{{'7', '\0', '8'}, 7}, TextCase{{'5', '\0', '9'}, 5}),
    CaseName);

// Space, tab and line feed are skipped anywhere; a carriage return ends the number.
INSTANTIATE_TEST_SUITE_P(Blanks, TextValueCases,
                         ::testing::Values(TextCase{"1 2", 12}, TextCase{"  -  7", -7}, TextCase{"\t\n42", 42},
                                           TextCase{"1 e 5", 100000}, TextCase{"& H 1F", 31}, TextCase{"&H 1F", 31},
                                           TextCase{"\r42", 0}, TextCase{"4\r2", 4}, TextCase{"\v1", 0}),
                         CaseName);

// Hexadecimal and octal: signed 16-bit when the number fits 16 bits, else signed 32-bit.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, TextValueCases,
                         ::testing::Values(TextCase{"&H1F", 31}, TextCase{"&hff", 255}, TextCase{"&HFFFF", -1},
                                           TextCase{"&H8000", -32768}, TextCase{"&H7FFF", 32767},
                                           TextCase{"&H10000", 65536}, TextCase{"&H0000FFFF", -1},
                                           TextCase{"&HFFFFFFFF", -1}, TextCase{"&H80000000", -2147483648.0},
                                           TextCase{"&H12G", 18}, TextCase{"&H", 0}, TextCase{"&Hxyz", 0},
                                           TextCase{"&O17", 15}, TextCase{"&o177777", -1}, TextCase{"&O8", 0},
                                           TextCase{"&O200000", 65536}, TextCase{"&", 0}, TextCase{"&X1", 0}),
                         CaseName);

// Each text is beyond range. "&H100000000" needs 33 bits while "&HFFFFFFFF" reads as -1, and the
// leading zeros of "&H000000000FFFFFFFF1" leave 36 significant bits. The failure's message must
// contain the text itself.
TEST(TextValue, NumberBeyondRangeIsAnOverflow) {
  for (const char* text : {"1e400", "-1e400", "&H100000000", "&O40000000000", "&H000000000FFFFFFFF1",
                           "&H10000000000000000", "&O2000000000000000000000"}) {
    try {
      TextValue(text);
      ADD_FAILURE() << '"' << text << "\" was read";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
      EXPECT_NE(std::string(failure.what()).find(text), std::string::npos) << failure.what();
    }
  }
}

// Unlike TextValue, ReadNumber does not throw on these texts. "&H1FFFFFFFF", 33 bits, answers
// positive infinity.
TEST(ReadNumber, NumberBeyondRangeIsAnInfinityOfItsSign) {
  EXPECT_EQ(ReadNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(ReadNumber("-1e400"), -HUGE_VAL);
  EXPECT_EQ(ReadNumber("&H1FFFFFFFF"), HUGE_VAL);
}

// Only significant digits count toward the range, so a hundred leading zeros before "1F" still
// give 31.
TEST(ReadNumber, LeadingZerosOfAHexNumberDoNotOverflow) {
  EXPECT_EQ(ReadNumber("&H" + std::string(100, '0') + "1F"), 31);
}

}  // namespace
}  // namespace savestate
