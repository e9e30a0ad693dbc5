// The list of formats: what the open dialog offers, and which format claims each kind of
// savestate by its first bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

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

// The fixture writes and reads a file of every format in the list, edited (a variant) or
// refused (a refused kind): a format added without them fails here.
TEST(FormatList, EveryFormatHasAFileInTheFixture) {
  const Bytes ram = RandomBytes(0x800, 4);
  std::set<std::string> claimed;
  for (const Variant& variant : Variants()) claimed.insert(Claimant(variant.write(ram)));
  for (const RefusedKind& kind : RefusedKinds()) claimed.insert(Claimant(kind.write(ram)));
  for (const Format& format : Formats())
    EXPECT_TRUE(claimed.contains(std::string(format.description)))
        << "no variant or refused kind of the format fixture is " << format.description;
}

TEST(FormatList, AFileWithoutAKnownHeaderIsClaimedByNone) {
  for (const Bytes& file :
       {Bytes{}, Bytes(2000, 0), Bytes{'F', 'C'}, Bytes{'s', 'a', 'v', 'e', 'd', ' ', 'g', 'a', 'm', 'e'}})
    EXPECT_EQ(Claimant(file), "none") << file.size() << " bytes";
}

}  // namespace
}  // namespace savestate::tests
