#pragma once
// Whole reads and writes on a descriptor at an offset, retried past interruptions and
// partial transfers. Shared by the savestate file and the replacement file of a save.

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

}  // namespace savestate
