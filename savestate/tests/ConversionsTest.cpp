/*
 * Table-driven checks of the conversions between 16-bit words, hex text, bytes and doubles. Each
 * case pairs an input with its expected result, and the input is printed when a case fails. The
 * cases centre on the edges: wrapping of negative words, text that is not hex, ties in rounding,
 * and values just past what a byte or a word can hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "savestate/Conversions.h"

namespace savestate {
namespace {

// A negative word reads as itself plus 65536, so -32204 gives 65536 - 32204 = 33332, the value
// SplitWord turns back into 0x34, 0x82.
TEST(WordToUnsigned, ReadsTheWordAsUnsigned) {
  // clang-format off
  const std::pair<std::int16_t, std::uint32_t> cases[] = {
      {0, 0}, {255, 255}, {32767, 32767}, {-1, 65535}, {-32768, 32768}, {-32204, 33332}};
  // clang-format on
  for (const auto& [word, expected] : cases) EXPECT_EQ(WordToUnsigned(word), expected) << word;
}

// A leading &h or &H is dropped once, and only the last eight digits count. "123456789" keeps
// 23456789, and "G0000000F" keeps 0000000F, which is 15. Any other character among those digits,
// such as a second &h or a space, gives 0.
TEST(HexToUnsigned, ReadsTheLastEightHexDigits) {
  // clang-format off
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"&hff", 255},           {"&HFF", 255},        {"ff", 255},
      {"FFFFFFFF", 4294967295}, {"12G4", 0},          {"", 0},
      {"&H", 0},               {"123456789", 0x23456789},
      {"xyz12345678", 0x12345678}, {"G0000000F", 15}, {"1 2", 0},
      {"&h&hff", 0},           {"0", 0},             {"00FF", 255}};
  // clang-format on
  for (const auto& [text, expected] : cases) EXPECT_EQ(HexToUnsigned(text), expected) << '"' << text << '"';
}

// Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. Values that round
// outside 0 to 255 give none: -0.6 rounds to -1 and 255.5 rounds to 256.
TEST(RoundToByte, RoundsTiesToEvenAndKeepsZeroTo255) {
  // clang-format off
  const std::pair<double, std::optional<std::uint8_t>> cases[] = {
      {0, 0},      {255, 255},   {255.4, 255}, {0.5, 0},      {1.5, 2},
      {2.5, 2},    {9, 9},       {-0.4, 0},    {-0.5, 0},     {255.5, std::nullopt},
      {256, std::nullopt}, {-0.6, std::nullopt}, {-5, std::nullopt}, {HUGE_VAL, std::nullopt},
      {-HUGE_VAL, std::nullopt}};
  // clang-format on
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundToByte(value), expected) << value;
}

// Negative values wrap to 65536 plus the value: -99 becomes 65437, which is 0xFF9D, so its bytes
// are 0x9D, 0xFF. Ties round to even here too: 12.5 gives 12 and 13.5 gives 14.
TEST(SplitWord, GivesTheBytesOfThe16BitTwosComplement) {
  // clang-format off
  const std::pair<double, WordBytes> cases[] = {  // low byte first
      {0, {0x00, 0x00}},       {300, {0x2C, 0x01}},      {65535, {0xFF, 0xFF}},
      {12.5, {0x0C, 0x00}},    {13.5, {0x0E, 0x00}},     {-99, {0x9D, 0xFF}},
      {-1, {0xFF, 0xFF}},      {-256, {0x00, 0xFF}},     {-257, {0xFF, 0xFE}},
      {-32768, {0x00, 0x80}},  {-32768.5, {0x00, 0x80}}, {65534.5, {0xFE, 0xFF}},
      {33332, {0x34, 0x82}}};
  // clang-format on
  for (const auto& [value, expected] : cases) EXPECT_EQ(SplitWord(value), expected) << value;
}

// Each of these rounds outside -32768 to 65535: 65535.5 ties to 65536 and -32768.6 rounds to
// -32769.
TEST(SplitWord, RefusesWhatWouldWrap) {
  for (double value : {65535.5, 65536.0, 1e5, -32768.6, -32769.0, 9e9, HUGE_VAL, -HUGE_VAL})
    EXPECT_EQ(SplitWord(value), std::nullopt) << value;
}

}  // namespace
}  // namespace savestate
