#pragma once
// A savestate opened by name for byte-addressed reads and writes. Only regular files
// are opened: a directory, FIFO or device, or a file of proc or sysfs, is refused before
// anything is read from it.
// A name that does not exist in an existing folder is created as an empty file.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace savestate {

enum class OpenMode {
  ReadWrite,        // for saving: a file that cannot be written is a failure
  ReadWriteOrRead,  // for loading: a file that may not be written opens read-only
};

class SavestateFile;

// The name of a file open in the same save, opened again for a write of its own.
struct SameFile {
  const SavestateFile& open;
};

// Who owns a file and its permission bits, which a replacement of it takes over.
struct FileOwnership {
  mode_t permissions = 0;
  uid_t user = 0;
  gid_t group = 0;
};

class SavestateFile {
public:
  // Throws a file-access Failure naming the file and the system's reason.
  SavestateFile(const std::string& fileName, OpenMode mode);
  // Opens the name for writing again, refusing anything but the very file `same` has
  // open: another file renamed over the name since, or a device, is not written. Nothing
  // is created.
  explicit SavestateFile(SameFile same);
  ~SavestateFile();
  SavestateFile(const SavestateFile&) = delete;
  SavestateFile& operator=(const SavestateFile&) = delete;

  const std::string& name() const { return fileName_; }

  // Reads up to buffer.size() bytes at the 0-based offset; bytes past the end of the
  // file are left as they are in the buffer. Returns the number of bytes read.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer);
  // Writes all bytes at the 0-based offset; a write past the end extends the file
  // with zero bytes.
  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
  // Allocates the byte range before it is written, growing a shorter file with zeros, so
  // that a full disk or the file-size limit fails here rather than halfway through.
  void Reserve(std::int64_t offset, std::int64_t length);

  // Cuts or grows the file to `size` bytes.
  void Truncate(std::int64_t size);
  // Flushes the file's data to the disk.
  void Sync();

  std::int64_t Size() const;
  FileOwnership Ownership() const;
  unsigned LinkCount() const;
  // For the file layer's own calls (extended attributes).
  int descriptor() const { return descriptor_; }

  // Waits about a second at most until no other save of this file holds it, then holds it
  // until closed; fails saying another program is saving it. Where the file system has no
  // locks, goes on without one.
  void LockForSave();
  // True while the name still refers to the file that is open.
  bool IsStillNamed() const;

  // Closes the file, reporting a failed close (which can mean a failed write).
  void Close();

private:
  // Refuses what the descriptor has open unless it is a regular file; keeps its identity.
  void CheckRegular();

  std::string fileName_;
  int descriptor_ = -1;
  // The open file's identity: its device and inode.
  std::uint32_t deviceMajor_ = 0;
  std::uint32_t deviceMinor_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace savestate
