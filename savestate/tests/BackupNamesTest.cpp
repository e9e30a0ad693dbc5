// Backup names cut to fit: never inside a UTF-8 character, and never so that two
// savestate names share the part of a backup name that stands for them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "savestate/BackupNames.h"

namespace savestate::tests {
namespace {

bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters of one to four bytes, and bytes that are not UTF-8 at all.
const std::string Characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};

struct CutCase {
  std::string text;
  std::size_t maxBytes;
  std::string cut;
};

TEST(BackupNamesTest, CutAtCharacterKeepsWholeCharacters) {
  const CutCase cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"a\xE2\x82\xAC", 3, "a"},
      {"a\xF0\x9F\x98\x80z", 4, "a"},
      {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
      {"\xC3\xA9", 1, ""},
      {"a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"},  // not UTF-8: cut where the limit is
  };
  for (const CutCase& c : cases) EXPECT_EQ(CutAtCharacter(c.text, c.maxBytes), c.cut) << c.text << " " << c.maxBytes;
}

// Names of every length up to 255 bytes, of characters of every size, at every offset.
TEST(BackupNamesTest, BaseIsCutAtACharacterAndFitsWithItsSuffix) {
  for (const std::string& character : Characters)
    for (std::size_t lead = 0; lead < 4; ++lead)
      for (std::size_t size = 1; size <= 255; ++size) {
        std::string name(lead, 'x');
        while (name.size() + character.size() <= size) name += character;
        const std::string base = BackupBase(name);
        const std::string backup = BackupName(base, {}, 999);
        EXPECT_LE(backup.size(), 255u) << name;
        if (name.size() <= 218) {
          EXPECT_EQ(base, name);
          continue;
        }
        const std::string start = base.substr(0, base.size() - 17);
        EXPECT_TRUE(name.starts_with(start)) << name;
        EXPECT_FALSE(ContinuesCharacter(name[start.size()])) << name;
        EXPECT_EQ(base[start.size()], '~') << base;
      }
}

// Long names alike in everything but their end, and a short name spelled like the base of
// a long one, all have bases of their own.
TEST(BackupNamesTest, NamesThatBeginAlikeHaveBasesOfTheirOwn) {
  std::set<std::string> bases;
  std::vector<std::string> names;
  for (char last = 'a'; last <= 'z'; ++last) names.push_back(std::string(235, 'p') + last + ".fc0");
  names.push_back(std::string(235, 'p'));
  names.push_back(BackupBase(names[0]));
  for (const std::string& name : names) bases.insert(BackupBase(name));
  EXPECT_EQ(bases.size(), names.size());
}

// A folder's name is cut to 64 bytes at a character boundary in the name of its pool.
TEST(BackupNamesTest, PoolNameIsCutAtACharacter) {
  for (const std::string& character : Characters)
    for (std::size_t lead = 0; lead < 4; ++lead) {
      std::string name(lead, 'x');
      while (name.size() < 80) name += character;
      const std::string pool = PoolName("/saves/" + name);
      const std::string start = pool.substr(0, pool.size() - 17);
      EXPECT_LE(start.size(), 64u);
      EXPECT_GE(start.size(), 61u);
      EXPECT_TRUE(name.starts_with(start)) << pool;
      EXPECT_FALSE(ContinuesCharacter(name[start.size()])) << pool;
    }
  EXPECT_EQ(PoolName("/").substr(0, 5), "root-");
  EXPECT_NE(PoolName("/a/saves"), PoolName("/b/saves"));
}

}  // namespace
}  // namespace savestate::tests
