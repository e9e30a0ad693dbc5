/*
 * Names backups and their pool folders, and prunes old backups. Long savestate names are cut at a
 * UTF-8 boundary and get a hash of the whole name, so every backup name fits the file-name limit.
 * ParseBackup accepts exactly the names BackupName produces for a base. PruneBackups uses it to
 * find that base's backups and deletes all but the newest.
 */
#include "savestate/BackupNames.h"

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "savestate/PartyFingerprint.h"

namespace savestate {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t NameMax = 255;                  // bytes of a file name on Linux file systems
constexpr std::size_t StampSize = 15;                 // yyyyMMdd-HHmmss
constexpr std::size_t SuffixMax = 1 + StampSize + 4;  // ".<stamp>-999"
constexpr std::size_t HashSize = 16;                  // hex digits of a 64-bit hash
// 255 - 20 - 1 - 16 = 218: the suffix, the "~" and the hash all still fit after the kept bytes.
constexpr std::size_t KeptWholeMax = NameMax - SuffixMax - 1 - HashSize;  // 218
constexpr std::size_t PoolStartMax = 64;
constexpr std::size_t CharacterMax = 4;  // bytes of a UTF-8 character

// One backup of a name; its time stamp, then its counter, order it.
struct Backup {
  std::string stamp;
  unsigned long counter = 0;
  fs::path path;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns none unless the name is base, ".", fifteen stamp characters (eight digits, "-", six
// digits), and optionally "-" with one to nine digits.
std::optional<Backup> ParseBackup(const fs::path& path, const std::string& base) {
  const std::string name = path.filename().string();
  if (!name.starts_with(base + ".")) return std::nullopt;
  const std::string_view suffix = std::string_view(name).substr(base.size() + 1);
  const std::string_view stamp = suffix.substr(0, StampSize);
  if (stamp.size() != StampSize || !AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9)))
    return std::nullopt;
  const std::string_view counter = suffix.substr(stamp.size());
  if (counter.empty()) return Backup{std::string(stamp), 0, path};
  // A size of at most 10 keeps the digits to nine, so stoul cannot go out of range.
  if (counter[0] != '-' || counter.size() > 10 || !AllDigits(counter.substr(1))) return std::nullopt;
  return Backup{std::string(stamp), std::stoul(std::string(counter.substr(1))), path};
}

bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A 64-bit hash of `text` in hex digits.
std::string HashOf(const std::string& text) {
  std::uint64_t value = FingerprintOf(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  static constexpr char Digits[] = "0123456789abcdef";
  std::string digits(HashSize, '0');
  // Fills the string from the right with the low nibble first, so the most significant digit comes
  // first: 0x1F gives fourteen zeros and then "1f".
  for (std::size_t i = HashSize; i-- > 0; value >>= 4) digits[i] = Digits[value & 0xF];
  return digits;
}

}  // namespace

// Example with maxBytes 5 on "abcd" followed by a 3-byte character at bytes 4..6: text[5]
// continues a character, so size drops to 4; text[4] starts one, so the result is "abcd".
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // Back to the byte that starts the character; a name that is not UTF-8 there is cut as it is.
  std::size_t size = maxBytes;
  while (size > 0 && maxBytes - size < CharacterMax - 1 && ContinuesCharacter(text[size])) --size;
  // Three continuation bytes in a row, or one at the very start, is not valid UTF-8, so the text
  // is cut at maxBytes unchanged.
  if (ContinuesCharacter(text[size])) size = maxBytes;
  return text.substr(0, size);
}

std::string BackupBase(const std::string& fileName) {
  // A kept name has at most 218 bytes, while a cut one has 218 or fewer plus 17 more. Because a
  // cut name is only produced from a name longer than 218 bytes, the two forms cannot coincide.
  if (fileName.size() <= KeptWholeMax) return fileName;
  return CutAtCharacter(fileName, KeptWholeMax) + "~" + HashOf(fileName);
}

std::string PoolName(const std::string& folder) {
  const std::string name = std::filesystem::path(folder).filename().string();
  // A path ending in "/", such as "/" itself, has an empty last name and so gets "root".
  return (name.empty() ? "root" : CutAtCharacter(name, PoolStartMax)) + "-" + HashOf(folder);
}

std::string BackupName(const std::string& base, std::chrono::system_clock::time_point utc, int n) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char stamp[StampSize + 1];
  // The 16-byte buffer holds the 15 stamp characters and the terminator.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  return base + "." + stamp + (n > 0 ? "-" + std::to_string(n) : "");
}

void PruneBackups(const std::string& folder, const std::string& base, std::size_t kept) {
  std::vector<Backup> backups;
  std::error_code error;
  // Stops at the first iteration error. The is_symlink check drops links, which is_regular_file
  // would otherwise follow.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (entry->is_regular_file(error) && !entry->is_symlink(error))
      if (std::optional<Backup> backup = ParseBackup(entry->path(), base)) backups.push_back(*backup);
  if (backups.size() <= kept) return;
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
    // Descending order, newest first. Fixed-width digit stamps compare correctly as strings, and
    // the counter breaks ties within the same second.
    return std::tie(a.stamp, a.counter) > std::tie(b.stamp, b.counter);
  });
  // Removal errors are ignored, so a file that cannot be deleted stays.
  for (auto old = backups.begin() + static_cast<std::ptrdiff_t>(kept); old != backups.end(); ++old)
    fs::remove(old->path, error);
}

}  // namespace savestate
