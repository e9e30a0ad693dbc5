#pragma once
// A savestate opened by name for byte-addressed reads and writes. Only regular files
// are opened: a directory, FIFO or device is refused before anything is read from it.
// A name that does not exist in an existing folder is created as an empty file.

#include <cstdint>
#include <span>
#include <string>

namespace savestate {

enum class OpenMode {
  ReadWrite,        // for saving: a file that cannot be written is a failure
  ReadWriteOrRead,  // for loading: a file that can only be read opens read-only
  // ReadWrite for a name just opened as a regular file in the same save: the name is not
  // looked at again before opening; a file swapped in since is still refused after it.
  ReadWriteAgain,
};

class SavestateFile {
public:
  // Throws a file-access Failure naming the file and the system's reason.
  SavestateFile(const std::string& fileName, OpenMode mode);
  ~SavestateFile();
  SavestateFile(const SavestateFile&) = delete;
  SavestateFile& operator=(const SavestateFile&) = delete;

  // Reads up to buffer.size() bytes at the 0-based offset; bytes past the end of the
  // file are left as they are in the buffer. Returns the number of bytes read.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> buffer);
  // Writes all bytes at the 0-based offset; a write past the end extends the file
  // with zero bytes.
  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
  // Closes the file, reporting a failed close (which can mean a failed write).
  void Close();

private:
  std::string fileName_;
  int descriptor_ = -1;
};

}  // namespace savestate
