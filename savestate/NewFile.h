#pragma once
// A file being made in a folder, for a save's replacement file and for backups. It has no
// name while it is written (O_TMPFILE, where the file system allows), so that a crash or a
// kill leaves nothing behind; elsewhere it has a hidden temporary name, removed again on
// every way out but a kill.

#include <string>

namespace savestate {

class NewFile {
public:
  // Creates the file in `folder` (ending in '/'), readable and writable by its owner alone;
  // failures name `reportName`. Whether that worked is for the caller to ask: a save can
  // take another way when no file can be made.
  NewFile(const std::string& folder, const std::string& reportName);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The errno value of a failed creation, or 0.
  int creationError() const { return creationError_; }
  int descriptor() const { return descriptor_; }
  // Flushes the data to disk; only then may the file be named.
  void Sync();

  // Gives the file the name `path` unless something has it: false then, and the file stays
  // as it is.
  bool LinkAs(const std::string& path);
  // Renames the file over `path`, in one step. False when the folder refuses it (a sticky
  // folder and another user's file); throws a file-access Failure for other reasons.
  bool RenameOver(const std::string& path);

private:
  // A fresh hidden name in the folder for the file: "<folder>.orvo3-save-XXXXXX".
  std::string TemporaryPath() const;

  std::string folder_;
  std::string reportName_;
  std::string path_;  // the temporary name; empty while the file has none
  int descriptor_ = -1;
  int creationError_ = 0;
  bool placed_ = false;
};

}  // namespace savestate
