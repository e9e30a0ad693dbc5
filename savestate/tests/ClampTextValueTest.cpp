#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savestate/Process.h"

namespace savestate {
namespace {

// A text field that records every text set into it.
class RecordingField : public TextAccessor {
public:
  explicit RecordingField(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override {
    text_ = text;
    sets.push_back(text);
  }
  std::vector<std::string> sets;

private:
  std::string text_;
};

TEST(ClampTextValue, KeepsTheValueBetweenZeroAndMax) {
  using namespace std::string_literals;
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"70000", "65535"}, {"-1", "0"},        {"abc", "abc"},     {"1e5", "65535"},
      {"1e400", "65535"}, {"-1e400", "0"},    {"65535", "65535"}, {"0", "0"},
      {"", ""},           {"-0", "-0"},       {"&H10000", "65535"}, {"&HFFFF", "0"},
      {"&H1FFFFFFFF", "65535"}, {"65535.4", "65535"}, {"65535.6", "65535"},
      // The maximum written another way stays as written; a NUL ends the number, it is no exponent.
      {"065535", "065535"}, {"65535.0", "65535.0"}, {"5\0" "9"s, "5\0" "9"s}};
  // clang-format on
  for (const auto& [text, expected] : cases) {
    RecordingField field(text);
    Process::ClampTextValue(field, 65535);
    EXPECT_EQ(field.Text(), expected) << '"' << text << '"';
  }
}

TEST(ClampTextValue, LeavesAValueInRangeUntouched) {
  RecordingField field("12 apples");
  Process::ClampTextValue(field, 65535);
  EXPECT_TRUE(field.sets.empty());
}

TEST(ClampTextValue, SetsTheTextOnceWhenOutOfRange) {
  RecordingField field("99999");
  Process::ClampTextValue(field, 100);
  EXPECT_EQ(field.sets, std::vector<std::string>{"100"});
}

}  // namespace
}  // namespace savestate
