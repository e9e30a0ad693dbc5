#include "editor/SaveBackups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "savestate/Failure.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

constexpr int MaxCounter = 999;  // backups of one file name within one second

// A file descriptor, closed when it goes.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; returns what close() returns, with its errno.
  int Close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_;
};

// The save of `saveName` refused: "Cannot save "…": no backup could be made, <detail>."
savestate::Failure BackupFailure(const std::string& saveName, const std::string& detail) {
  return savestate::FileFailure("save", saveName, "no backup could be made, " + detail);
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// One backup of a file name; its time stamp, then its counter, order it.
struct Backup {
  std::string stamp;
  unsigned long counter = 0;
  fs::path path;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A backup of `fileName` is named "<fileName>.yyyyMMdd-HHmmss", maybe with "-<counter>".
std::optional<Backup> ParseBackup(const fs::path& path, const std::string& fileName) {
  const std::string name = path.filename().string();
  if (!name.starts_with(fileName + ".")) return std::nullopt;
  const std::string_view suffix = std::string_view(name).substr(fileName.size() + 1);
  const std::string_view stamp = suffix.substr(0, 15);
  if (stamp.size() != 15 || !AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9)))
    return std::nullopt;
  const std::string_view counter = suffix.substr(stamp.size());
  if (counter.empty()) return Backup{std::string(stamp), 0, path};
  if (counter[0] != '-' || counter.size() > 10 || !AllDigits(counter.substr(1))) return std::nullopt;
  return Backup{std::string(stamp), std::stoul(std::string(counter.substr(1))), path};
}

// Deletes all but the newest backups of `fileName`. One that cannot be deleted stays; the
// save goes on.
void Prune(const fs::path& folder, const std::string& fileName) {
  std::vector<Backup> backups;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (entry->is_regular_file(error) && !entry->is_symlink(error))
      if (std::optional<Backup> backup = ParseBackup(entry->path(), fileName)) backups.push_back(*backup);
  if (backups.size() <= SaveBackups::KeptPerName) return;
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
    return std::tie(a.stamp, a.counter) > std::tie(b.stamp, b.counter);
  });
  for (auto old = backups.begin() + SaveBackups::KeptPerName; old != backups.end(); ++old) fs::remove(old->path, error);
}

// Creates a new, empty backup file for `stamp`, counting up while the name is taken.
std::pair<Descriptor, fs::path> CreateBackupFile(const fs::path& folder, const std::string& fileName,
                                                 const std::string& stamp, const std::string& saveName) {
  for (int counter = 0; counter <= MaxCounter; ++counter) {
    fs::path path = folder / (fileName + "." + stamp + (counter > 0 ? "-" + std::to_string(counter) : ""));
    Descriptor backup(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (backup.get() >= 0) return {std::move(backup), std::move(path)};
    if (errno != EEXIST) throw BackupFailure(saveName, Quoted(path) + " cannot be created: " + std::strerror(errno));
  }
  throw BackupFailure(saveName, "every backup name of this second is taken in " + Quoted(folder));
}

// Copies all that `source` holds into `target` and makes it durable. Blocks of zeros are
// skipped, so that a sparse savestate gives a sparse backup. Returns 0, or the errno value
// of the step that failed; a write that stores nothing counts as a full disk.
int CopyBytes(int source, Descriptor& target) {
  std::array<char, 64 * 1024> buffer;
  off_t size = 0;
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    size += got;
    if (std::all_of(buffer.begin(), buffer.begin() + got, [](char c) { return c == 0; })) {
      if (::lseek(target.get(), got, SEEK_CUR) < 0) return errno;
      continue;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(target.get(), buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return ENOSPC;
      done += put;
    }
  }
  if (::ftruncate(target.get(), size) != 0) return errno;  // the zeros skipped at the end
  if (::fsync(target.get()) != 0) return errno;
  if (target.Close() != 0) return errno;
  return 0;
}

}  // namespace

QString SaveBackups::Folder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/orvo3-editor/backups");
}

void SaveBackups::BeforeSave(const std::string& saveName) {
  if (saved_.contains(saveName)) return;
  // O_NONBLOCK, so that a FIFO cannot keep the open waiting for a writer.
  Descriptor source(::open(saveName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (source.get() < 0) {
    if (errno != ENOENT) throw BackupFailure(saveName, "the file cannot be read: " + std::string(std::strerror(errno)));
  } else {
    struct stat status {};
    if (::fstat(source.get(), &status) != 0) throw BackupFailure(saveName, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return;  // the save refuses it with its own reason
    if (status.st_size > 0) CopyIntoFolder(source.get(), saveName);
  }
  saved_.insert(saveName);
}

void SaveBackups::CopyIntoFolder(int source, const std::string& saveName) const {
  const fs::path folder(QFile::encodeName(Folder()).toStdString());
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw BackupFailure(saveName, Quoted(folder) + " cannot be created: " + error.message());
  const std::string fileName = fs::path(saveName).filename().string();
  const std::string stamp = utcNow_().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  auto [backup, path] = CreateBackupFile(folder, fileName, stamp, saveName);
  if (const int failed = CopyBytes(source, backup)) {
    ::unlink(path.c_str());
    throw BackupFailure(saveName, Quoted(path) + " cannot be written: " + std::strerror(failed));
  }
  Prune(folder, fileName);
}

}  // namespace editor
