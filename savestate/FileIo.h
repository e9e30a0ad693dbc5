#pragma once
// Whole reads and writes on a descriptor at an offset, retried past interruptions and
// partial transfers. Shared by the savestate file, the new files of a save and backups.

#include <cstdint>
#include <span>
#include <string>

namespace savestate {

// Reads until the buffer is full or the file ends; returns the number of bytes read.
// Throws a file-access Failure naming `fileName`.
std::size_t ReadFully(int descriptor, std::int64_t offset, std::span<std::uint8_t> buffer, const std::string& fileName);

// Writes every byte or throws a file-access Failure naming `fileName`; a write that
// makes no progress is a failure too.
void WriteFully(int descriptor, std::int64_t offset, std::span<const std::uint8_t> bytes, const std::string& fileName);

// Allocates the byte range so that later writes into it cannot run out of space, growing
// a shorter file with zeros. Throws a file-access Failure when the space is not there.
void Reserve(int descriptor, std::int64_t offset, std::int64_t length, const std::string& fileName);

// Makes the names just given in `folder` survive a crash. The names are in place already,
// so a failure here has nothing left to report.
void FlushFolder(const std::string& folder);

// Throws a file-access Failure ("File too large") when this process may not write a file
// of `end` bytes, so that a save stops before its first write rather than halfway.
void CheckFileSizeLimit(std::int64_t end, const std::string& fileName);

// Copies the first `size` bytes of `from` into `to` at the same offsets, reading only the
// parts that hold data: holes stay holes. `to` must be empty; it ends `size` bytes long.
// Throws a file-access Failure naming `toName`, or `fromName` for a failed read.
void CopyData(int from, const std::string& fromName, int to, const std::string& toName, std::int64_t size);

}  // namespace savestate
