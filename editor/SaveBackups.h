#pragma once
// Copies of savestates as they were on disk before the editor first wrote to them in
// this run, kept in $XDG_DATA_HOME/orvo3-editor/backups (~/.local/share/... by default)
// as "<file name>.<UTC yyyyMMdd-HHmmss>", with "-<n>" added when that name is taken.

#include <QDateTime>
#include <QString>
#include <functional>
#include <set>
#include <string>

namespace editor {

class SaveBackups {
public:
  // The newest backups of one file name that are kept; older ones of it are deleted.
  static constexpr int KeptPerName = 20;

  using Clock = std::function<QDateTime()>;
  explicit SaveBackups(Clock utcNow = &QDateTime::currentDateTimeUtc) : utcNow_(std::move(utcNow)) {}

  static QString Folder();

  // Call before each save to `fileName`. The first time in this run, copies the file into
  // the backup folder, unless it does not exist, is empty or is no regular file (which the
  // save refuses itself). Throws a file-access Failure, with nothing written to the
  // savestate, when the copy cannot be made.
  void BeforeSave(const std::string& fileName);

private:
  // Copies the open savestate into a new backup file, then prunes the older ones.
  void CopyIntoFolder(int source, const std::string& saveName) const;

  Clock utcNow_;
  std::set<std::string> saved_;  // files that need no backup any more in this run
};

}  // namespace editor
