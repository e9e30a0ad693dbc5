/*
 * Builds the backup folder from the XDG data home, falling back to HOME and then to the user
 * database; the result is empty when neither gives an absolute path.
 */
#include "savestate/BackupFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace savestate {
namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string DataHome() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); IsAbsolute(dataHome)) return dataHome;
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    // HOME is unset or relative here, so the account's home folder stands in; a missing entry
    // leaves home null.
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  return IsAbsolute(home) ? std::string(home) + "/.local/share" : std::string();
}

}  // namespace

std::string BackupFolder() {
  const std::string dataHome = DataHome();
  return dataHome.empty() ? dataHome : dataHome + "/orvo3-editor/backups";
}

}  // namespace savestate
