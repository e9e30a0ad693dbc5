#include <gtest/gtest.h>

#include <cmath>

#include "savestate/Failure.h"
#include "savestate/TextValue.h"

namespace savestate {
namespace {

struct TextCase {
  const char* text;
  double value;
};

class TextValueCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueCases, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(TextValue(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, TextValueCases,
    ::testing::Values(TextCase{"", 0}, TextCase{"12abc", 12}, TextCase{"3-", 3},
                      TextCase{"1e5", 100000}, TextCase{"65535", 65535}, TextCase{"+7", 7},
                      TextCase{"-99", -99}, TextCase{".5", 0.5}, TextCase{"-.5", -0.5},
                      TextCase{"9.", 9}, TextCase{"1.2.3", 1.2}, TextCase{"1,5", 1},
                      TextCase{"0x10", 0}, TextCase{"abc", 0}, TextCase{"1e-400", 0}));

INSTANTIATE_TEST_SUITE_P(
    LoneSignOrPoint, TextValueCases,
    ::testing::Values(TextCase{"-", 0}, TextCase{"+", 0}, TextCase{".", 0}, TextCase{"-.", 0},
                      TextCase{"-x1", 0}, TextCase{"-&H1", 0}));

INSTANTIATE_TEST_SUITE_P(
    Exponent, TextValueCases,
    ::testing::Values(TextCase{"1E+2", 100}, TextCase{"1d2", 100}, TextCase{"1D-2", 0.01},
                      TextCase{"2.5e1x", 25}, TextCase{"1e", 1}, TextCase{"1e+", 1},
                      TextCase{"1ee2", 1}, TextCase{"1e2.5", 100}));

// Space, tab and line feed are skipped anywhere; a carriage return ends the number.
INSTANTIATE_TEST_SUITE_P(
    Blanks, TextValueCases,
    ::testing::Values(TextCase{"1 2", 12}, TextCase{"  -  7", -7}, TextCase{"\t\n42", 42},
                      TextCase{"1 e 5", 100000}, TextCase{"& H 1F", 31}, TextCase{"&H 1F", 31},
                      TextCase{"\r42", 0}, TextCase{"4\r2", 4}, TextCase{"\v1", 0}));

// Hexadecimal and octal: signed 16-bit when the number fits 16 bits, else signed 32-bit.
INSTANTIATE_TEST_SUITE_P(
    HexAndOctal, TextValueCases,
    ::testing::Values(TextCase{"&H1F", 31}, TextCase{"&hff", 255}, TextCase{"&HFFFF", -1},
                      TextCase{"&H8000", -32768}, TextCase{"&H7FFF", 32767},
                      TextCase{"&H10000", 65536}, TextCase{"&H0000FFFF", -1},
                      TextCase{"&HFFFFFFFF", -1}, TextCase{"&H80000000", -2147483648.0},
                      TextCase{"&H12G", 18}, TextCase{"&H", 0}, TextCase{"&Hxyz", 0},
                      TextCase{"&O17", 15}, TextCase{"&o177777", -1}, TextCase{"&O8", 0},
                      TextCase{"&O200000", 65536}, TextCase{"&", 0}, TextCase{"&X1", 0}));

TEST(TextValue, NumberBeyondRangeIsAnOverflow) {
  for (const char* text : {"1e400", "-1e400", "&H100000000", "&O40000000000", "&H000000000FFFFFFFF1"}) {
    try {
      TextValue(text);
      ADD_FAILURE() << '"' << text << "\" was read";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::Overflow);
      EXPECT_NE(std::string(failure.what()).find(text), std::string::npos) << failure.what();
    }
  }
}

TEST(ReadNumber, NumberBeyondRangeIsAnInfinityOfItsSign) {
  EXPECT_EQ(ReadNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(ReadNumber("-1e400"), -HUGE_VAL);
  EXPECT_EQ(ReadNumber("&H1FFFFFFFF"), HUGE_VAL);
}

TEST(ReadNumber, LeadingZerosOfAHexNumberDoNotOverflow) {
  EXPECT_EQ(ReadNumber("&H" + std::string(100, '0') + "1F"), 31);
}

}  // namespace
}  // namespace savestate
