// Where backups go, by the environment: XDG_DATA_HOME when absolute, else HOME when
// absolute, else the home folder the password database gives the user.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "savestate/BackupFolder.h"

namespace savestate::tests {
namespace {

struct FolderCase {
  const char* name;
  std::optional<std::string> dataHome;
  std::optional<std::string> home;
  std::string folder;  // "~" for the password database's home folder
};

class BackupFolderTest : public ::testing::Test {
protected:
  void TearDown() override {
    Put("XDG_DATA_HOME", savedDataHome_);
    Put("HOME", savedHome_);
  }

  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }

private:
  std::optional<std::string> savedDataHome_ = Get("XDG_DATA_HOME");
  std::optional<std::string> savedHome_ = Get("HOME");
};

TEST_F(BackupFolderTest, FollowsTheEnvironmentThenThePasswordDatabase) {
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
    Put("XDG_DATA_HOME", c.dataHome);
    Put("HOME", c.home);
    EXPECT_EQ(BackupFolder(), c.folder) << c.name;
  }
}

}  // namespace
}  // namespace savestate::tests
