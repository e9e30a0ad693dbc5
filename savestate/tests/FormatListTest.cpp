// The list of formats: what the open dialog offers, and which format claims each kind of
// savestate by its first bytes.
#include <gtest/gtest.h>

#include "FormatFixture.h"
#include "savestate/formats/Formats.h"

namespace savestate::tests {
namespace {

TEST(FormatList, EveryFormatTheDialogListsHasPatterns) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.description);
    EXPECT_FALSE(format.description.empty());
    EXPECT_TRUE(format.filterName.empty() || !format.patterns.empty()) << format.filterName;
  }
}

// The format a file's first bytes lead to, by its description; "none" for a file that no
// format claims.
std::string Claimant(const Bytes& file) {
  const Format* format = ClaimingFormat(ByteView(file).first(std::min(file.size(), ClaimSize)));
  return format ? std::string(format->description) : "none";
}

TEST(FormatList, EachVariantIsClaimedByItsFormat) {
  const Bytes ram = RandomBytes(0x800, 3);
  for (const Variant& variant : Variants()) EXPECT_EQ(Claimant(variant.write(ram)), variant.format) << variant.name;
  EXPECT_EQ(Claimant(Ares(ram)), "an ares savestate");
}

TEST(FormatList, AFileWithoutAKnownHeaderIsClaimedByNone) {
  for (const Bytes& file :
       {Bytes{}, Bytes(2000, 0), Bytes{'F', 'C'}, Bytes{'s', 'a', 'v', 'e', 'd', ' ', 'g', 'a', 'm', 'e'}})
    EXPECT_EQ(Claimant(file), "none") << file.size() << " bytes";
}

}  // namespace
}  // namespace savestate::tests
