#pragma once
// A file being made in a folder, on the file layer (OpenFile.h), for a save's replacement
// file and for backups. It has no name while it is written (O_TMPFILE, where the file
// system allows), so that a crash or a kill leaves nothing behind; elsewhere, and between
// being named and renamed, it has a hidden temporary name, removed again on every way out
// but a kill. The file is locked while it lives, so that the next new file made in the
// folder after a kill can tell a leftover temporary name, whose maker has gone, from one
// in use, and removes it.

#include <string>

#include "savestate/OpenFile.h"

namespace savestate {

class NewFile : public OpenFile {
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

  // Gives the file the name `path` unless something has it: false then, and the file stays
  // as it is.
  bool LinkAs(const std::string& path);
  // Renames the file over `path`, in one step. False when it is refused for a reason that
  // leaves the file at `path` writable (a sticky folder and another user's file, a bind
  // mount, another file system); throws a file-access Failure when it cannot be written.
  bool RenameOver(const std::string& path);

private:
  // Makes the file under a fresh hidden name, locked; false when that cannot be done.
  bool CreateNamed();
  // A fresh hidden name in the folder for the file: "<folder>.orvo3-save-XXXXXX".
  std::string TemporaryPath() const;

  std::string folder_;
  std::string path_;  // the temporary name; empty while the file has none
  int creationError_ = 0;
  bool placed_ = false;
};

}  // namespace savestate
