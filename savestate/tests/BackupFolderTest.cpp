// Where backups go, by the environment: XDG_DATA_HOME when absolute, else HOME when
// absolute, else the home folder the password database gives the user.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "SavestateFixture.h"
#include "savestate/BackupFolder.h"

namespace savestate::tests {
namespace {

struct FolderCase {
  const char* name;
  std::optional<std::string> dataHome;  // none: unset
  std::optional<std::string> home;
  std::string folder;
};

TEST(BackupFolderTest, FollowsTheEnvironmentThenThePasswordDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string userHome = std::string(user->pw_dir) + "/.local/share/orvo3-editor/backups";
  const FolderCase cases[] = {
      {"an absolute data home", "/data", "/home/x", "/data/orvo3-editor/backups"},
      {"a relative data home", "data", "/home/x", "/home/x/.local/share/orvo3-editor/backups"},
      {"an empty data home", "", "/home/x", "/home/x/.local/share/orvo3-editor/backups"},
      {"both unset", std::nullopt, std::nullopt, userHome},
      {"a relative home", std::nullopt, "home", userHome},
      {"an empty home", "", "", userHome},
  };
  for (const FolderCase& c : cases) {
    const EnvironmentVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const EnvironmentVariable home("HOME", c.home);
    EXPECT_EQ(BackupFolder(), c.folder) << c.name;
  }
}

}  // namespace
}  // namespace savestate::tests
