#pragma once
// The entries of the zip archives that Mesen 2 keeps its resume states in: one entry found,
// checked and read, and the archive written again around that entry's new content.

#include <cstdint>
#include <optional>
#include <string_view>

#include "savestate/formats/Format.h"

namespace savestate {

// One entry, as the central directory and its local header both describe it.
struct ZipEntry {
  std::size_t index = 0;  // in the central directory
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // of the content
  ByteSpan data;           // as stored, compressed or not
};

inline constexpr std::uint16_t ZipStored = 0;
inline constexpr std::uint16_t ZipDeflated = 8;

// The entry named `name`, or none. The archive must be laid out as a zip writer lays it
// out: every entry's local header and data one after the other from the first byte, each
// agreeing with its central directory record, then the central directory and its end
// record, then the archive's comment. Throws Unreadable otherwise, and when two entries
// have the name or it is encrypted.
std::optional<ZipEntry> FindZipEntry(ByteSpan archive, std::string_view name);

// The entry's content, unpacked and checked against its size and CRC-32. Throws Unreadable
// for a method other than stored and deflated, and for a size beyond MaxDecodedSize, before
// unpacking anything.
Bytes ZipEntryContent(const ZipEntry& entry);

// The archive with `entry`'s content replaced by `content`, stored as before or deflated at
// level 9 (as Mesen 2 deflates) and with the same time, its CRC-32 and sizes new in its
// local header and central directory record; libzip marks the level in its flags and
// itself in the version that made it. Every other entry's bytes stay as they were. Only
// the entry's index, method and time are read, not its data.
Bytes ReplaceZipEntry(ByteSpan archive, const ZipEntry& entry, ByteSpan content);

}  // namespace savestate
