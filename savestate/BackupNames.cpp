#include "savestate/BackupNames.h"

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace savestate {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NameMax = 255;                  // bytes of a file name on Linux file systems
constexpr std::size_t StampSize = 15;                 // yyyyMMdd-HHmmss
constexpr std::size_t SuffixMax = 1 + StampSize + 4;  // ".<stamp>-999"

// One backup of a name; its time stamp, then its counter, order it.
struct Backup {
  std::string stamp;
  unsigned long counter = 0;
  fs::path path;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<Backup> ParseBackup(const fs::path& path, const std::string& base) {
  const std::string name = path.filename().string();
  if (!name.starts_with(base + ".")) return std::nullopt;
  const std::string_view suffix = std::string_view(name).substr(base.size() + 1);
  const std::string_view stamp = suffix.substr(0, StampSize);
  if (stamp.size() != StampSize || !AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9)))
    return std::nullopt;
  const std::string_view counter = suffix.substr(stamp.size());
  if (counter.empty()) return Backup{std::string(stamp), 0, path};
  if (counter[0] != '-' || counter.size() > 10 || !AllDigits(counter.substr(1))) return std::nullopt;
  return Backup{std::string(stamp), std::stoul(std::string(counter.substr(1))), path};
}

}  // namespace

std::string BackupBase(const std::string& fileName) {
  std::size_t size = std::min(fileName.size(), NameMax - SuffixMax);
  // Not inside a UTF-8 character: back to the byte that starts it.
  if (size < fileName.size())
    while (size > 0 && (static_cast<unsigned char>(fileName[size]) & 0xC0) == 0x80) --size;
  return fileName.substr(0, size);
}

std::string BackupName(const std::string& base, std::chrono::system_clock::time_point utc, int n) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char stamp[StampSize + 1];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  return base + "." + stamp + (n > 0 ? "-" + std::to_string(n) : "");
}

void PruneBackups(const std::string& folder, const std::string& base, std::size_t kept) {
  std::vector<Backup> backups;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (entry->is_regular_file(error) && !entry->is_symlink(error))
      if (std::optional<Backup> backup = ParseBackup(entry->path(), base)) backups.push_back(*backup);
  if (backups.size() <= kept) return;
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
    return std::tie(a.stamp, a.counter) > std::tie(b.stamp, b.counter);
  });
  for (auto old = backups.begin() + static_cast<std::ptrdiff_t>(kept); old != backups.end(); ++old)
    fs::remove(old->path, error);
}

}  // namespace savestate
