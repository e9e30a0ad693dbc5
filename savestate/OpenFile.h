#pragma once
// The file layer: the one owner of an open file's descriptor. Every read, write, flush,
// size, attribute and lock of a file goes through here; the savestate opened for a save
// (SavestateFile.h) and the new file made beside it (NewFile.h) are built on it. Reads and
// writes are whole, retried past interruptions and partial transfers. Failures are
// file-access Failures naming the file's report name and the system's reason.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace savestate {

// Who owns a file and its permission bits, which a replacement of it takes over.
struct FileOwnership {
  mode_t permissions = 0;
  uid_t user = 0;
  gid_t group = 0;
};

// One version of a file: another file under a name, or the same file written since,
// differs in one of these.
struct FileVersion {
  std::uint32_t deviceMajor = 0;
  std::uint32_t deviceMinor = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t changeSeconds = 0;
  std::uint32_t changeNanoseconds = 0;

  bool SameFile(const FileVersion& other) const {
    return deviceMajor == other.deviceMajor && deviceMinor == other.deviceMinor && inode == other.inode;
  }
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version of the file `path` names now, through symbolic links; false when it cannot
// be asked (the name is gone).
bool VersionOfName(const std::string& path, FileVersion& version);

// The type bits (S_IFMT) of what `path` names, through symbolic links; 0 when it cannot be
// asked.
mode_t TypeOfName(const std::string& path);

// Whether `path` names, through symbolic links, the file of `identity` (its device and inode).
bool NameHasIdentity(const std::string& path, const FileVersion& identity);

class OpenFile {
public:
  enum class Lock { Held, HeldElsewhere, Unsupported };

  OpenFile() = default;
  // Opens `path` with the open(2) `flags` (close-on-exec and no controlling terminal
  // always); whether that worked is for the caller to ask (IsOpen, openError).
  OpenFile(const std::string& path, int flags, std::string reportName, mode_t mode = 0666);
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;

  bool IsOpen() const { return descriptor_ >= 0; }
  // The errno value of a failed open, or 0.
  int openError() const { return openError_; }
  const std::string& reportName() const { return reportName_; }

  // Reads until the buffer is full or the file ends; returns the number of bytes read.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer) const;
  // Writes every byte at the offset; a write past the end extends the file with zeros; a
  // write that makes no progress is a failure.
  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
  // Allocates the byte range before it is written, growing a shorter file with zeros, so
  // that a full disk or the file-size limit fails here rather than halfway through. A file
  // system may grow the file part of the way before it fails: the caller, which puts the
  // file back as it was on any failure, cuts it back.
  void Reserve(std::int64_t offset, std::int64_t length);
  // Cuts or grows the file to `size` bytes.
  void Truncate(std::int64_t size);
  // Flushes the file's data to the disk.
  void Sync();

  std::int64_t Size() const;
  FileOwnership Ownership() const;
  unsigned LinkCount() const;
  // The file's type bits (S_IFMT), 0 when they cannot be asked.
  mode_t Type() const;
  // Its device and inode, size and change time. Asking for the change time makes the
  // kernel stamp the next write with a fine-grained time: ask only where it is needed.
  FileVersion Version() const;
  // Whether it is the file of `identity` (its device and inode); and whether `path` names it.
  bool HasIdentity(const FileVersion& identity) const;
  bool IsNamedBy(const std::string& path) const;
  // A file of proc or sysfs: reading it can have effects (/proc/kmsg consumes the log).
  bool IsKernelFile() const;

  // Gives this file the owner, group, permission bits and extended attributes (ACLs
  // included) of `from`; false when one of them cannot be given. Extended attributes of a
  // file system that has none count as given.
  bool TakeOverIdentity(const OpenFile& from);
  void SetPermissions(mode_t permissions);
  // Copies the first `size` bytes of `from` into this empty file at the same offsets,
  // reading only the parts that hold data: holes stay holes. Ends `size` bytes long.
  void CopyDataFrom(const OpenFile& from, std::int64_t size);

  // Takes the file's exclusive lock (flock) if no other open file holds it.
  Lock TryLock();
  // Gives the open file, made without a name, the name `path`; the errno value when that
  // fails, 0 otherwise.
  int LinkAs(const std::string& path);

  // Closes the file, reporting a failed close (which can mean a failed write).
  void Close();

private:
  int descriptor_ = -1;
  int openError_ = 0;
  std::string reportName_;
};

// Makes the names just given in `folder` survive a crash. The names are in place already,
// so a failure here has nothing left to report.
void FlushFolder(const std::string& folder);

// Throws a file-access Failure ("File too large") when this process may not write a file
// of `end` bytes, so that a save stops before its first write rather than halfway.
void CheckFileSizeLimit(std::int64_t end, const std::string& fileName);

}  // namespace savestate
