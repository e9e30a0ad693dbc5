// Reading a zip archive held in memory: the end record, the central directory walked
// whole, each record checked against the local header it points at, and one entry's
// content unpacked within the size bounds.

#include <zlib.h>

#include <string>

#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/ZipEntries.h"

namespace savestate {
namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t CentralRecordSignature = 0x02014b50;
constexpr std::uint32_t EndRecordSignature = 0x06054b50;
// The fixed part of the end record: a 4-byte signature, four 16-bit counts, two 32-bit fields, and
// the 16-bit comment length at offsets 20 and 21.
constexpr std::size_t EndRecordSize = 22;
// Bit 0 of an entry's flags. FindZipEntry refuses the entry it is asked for when this bit is set.
constexpr std::uint16_t Encrypted = 1;

// The place of the end record: the last one whose comment reaches exactly to the end.
std::size_t EndRecordAt(ByteSpan archive) {
  // An archive shorter than one end record skips the search and throws. Otherwise the search runs
  // backwards from the last place a record fits, so a signature that is only comment bytes counts
  // only if its own comment length reaches the end. For example, in a 30-byte archive with no
  // comment, at = 8 and 8 + 22 + 0 = 30.
  if (archive.size() >= EndRecordSize)
    for (std::size_t at = archive.size() - EndRecordSize;; --at) {
      if (LittleEndian32(archive.subspan(at)) == EndRecordSignature &&
          at + EndRecordSize + (archive[at + 20] | archive[at + 21] << 8) == archive.size())
        return at;
      // The search stops at offset 0, or once the record would need a comment longer than 0xFFFF
      // bytes, the most its 16-bit length can give.
      if (at == 0 || archive.size() - at >= EndRecordSize + 0xFFFF) break;
    }
  throw Unreadable("whose end of central directory is missing");
}

// The fields that a central directory record and its local header both give.
struct Description {
  std::uint16_t flags, method, dosTime, dosDate;
  std::uint32_t crc, packedSize, size;
  std::string_view name;
  friend bool operator==(const Description&, const Description&) = default;
};

// Reads the seven fields in the order both records share after their version fields. The name is
// left empty for the caller to fill in.
Description Fields(Cursor& cursor) {
  Description fields{};
  fields.flags = cursor.U16();
  fields.method = cursor.U16();
  fields.dosTime = cursor.U16();
  fields.dosDate = cursor.U16();
  fields.crc = cursor.U32();
  fields.packedSize = cursor.U32();
  fields.size = cursor.U32();
  return fields;
}

// The view points into the archive's bytes, as ZipEntry::data does, so it is valid only while
// those bytes live.
std::string_view Name(Cursor& cursor, std::uint16_t length) {
  const ByteSpan name = cursor.Take(length);
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

}  // namespace

std::optional<ZipEntry> FindZipEntry(ByteSpan archive, std::string_view name) {
  const std::size_t endAt = EndRecordAt(archive);
  Cursor end(archive, endAt + 4, "whose end of central directory is cut short");
  const std::uint16_t disk = end.U16();
  const std::uint16_t directoryDisk = end.U16();
  const std::uint16_t entriesOnDisk = end.U16();
  const std::uint16_t entries = end.U16();
  const std::uint32_t directorySize = end.U32();
  const std::uint32_t directoryAt = end.U32();
  // Only an archive on a single disk is read, whose directory counts its entries the same way
  // twice.
  if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entries) throw Unreadable("that spans several disks");
  // The first test keeps the subtraction from wrapping. Together they leave no gap between the
  // directory and the end record.
  if (directoryAt > endAt || endAt - directoryAt != directorySize)
    throw Unreadable("whose central directory does not end where its end record begins");

  std::optional<ZipEntry> found;
  // The first local header must be at byte 0, and each later one must begin where the data of the
  // entry before it ends.
  std::size_t nextLocalAt = 0;
  // Bounded at the end record, so a record's read can never run into it.
  Cursor directory(archive.first(endAt), directoryAt, "whose central directory runs past its end");
  for (std::size_t index = 0; index < entries; ++index) {
    if (directory.U32() != CentralRecordSignature) throw Unreadable("whose central directory is damaged");
    directory.Skip(4);  // the versions that made the entry and that it needs
    const Description central = Fields(directory);
    const std::uint16_t nameLength = directory.U16();
    const std::uint16_t extraLength = directory.U16();
    const std::uint16_t commentLength = directory.U16();
    directory.Skip(8);  // the disk, the internal and external attributes
    const std::uint32_t localAt = directory.U32();
    const std::string_view entryName = Name(directory, nameLength);
    directory.Skip(std::uint64_t{extraLength} + commentLength);

    if (localAt != nextLocalAt)
      throw Unreadable("whose central directory does not point at its entries one after the other");
    // Bounded at the directory, so a header and its data can never overlap it.
    Cursor local(archive.first(directoryAt), localAt, "whose entries run into the central directory");
    if (local.U32() != LocalHeaderSignature) throw Unreadable("whose central directory points at no local header");
    local.Skip(2);  // the version needed
    Description header = Fields(local);
    const std::uint16_t localNameLength = local.U16();
    const std::uint16_t localExtraLength = local.U16();
    header.name = Name(local, localNameLength);
    local.Skip(localExtraLength);
    // The stored data's length comes from the central record, and its local copy is then checked
    // against that record.
    const ByteSpan data = local.Take(central.packedSize);
    nextLocalAt = local.at();
    Description described = central;
    described.name = entryName;
    // The defaulted comparison also covers the name and flags, so a record that differs from its
    // local header in any shared field is refused.
    if (header != described)
      throw Unreadable("whose central directory disagrees with the local header of \"" + std::string(entryName) + '"');

    // Every entry is checked before the names are compared, so damage anywhere refuses the whole
    // archive.
    if (entryName != name) continue;
    if (found) throw Unreadable("that holds two entries named \"" + std::string(name) + '"');
    if (central.flags & Encrypted) throw Unreadable("whose \"" + std::string(name) + "\" is encrypted");
    // The index is the entry's place in the central directory, which ReplaceZipEntry passes to
    // libzip.
    found = ZipEntry{index, central.method, central.dosTime, central.dosDate, central.crc, central.size, data};
  }
  // The walk must consume the directory exactly, and the entries must fill everything before it.
  if (directory.at() != endAt || nextLocalAt != directoryAt)
    throw Unreadable("whose central directory does not match its end record");
  return found;
}

Bytes ZipEntryContent(const ZipEntry& entry) {
  // Checked before any unpacking, so a huge stated size allocates nothing.
  if (entry.size > MaxDecodedSize)
    throw Unreadable("whose entry gives a size of " + std::to_string(entry.size) +
                     " bytes, more than any savestate holds");
  Bytes content;
  if (entry.method == ZipDeflated) content = Inflate(entry.data, entry.size, Framing::Raw);
  else if (entry.method == ZipStored && entry.data.size() == entry.size)
    content.assign(entry.data.begin(), entry.data.end());
  else if (entry.method == ZipStored) throw Unreadable("whose stored entry's sizes differ");
  else throw Unreadable("whose entry is compressed by a method the editor does not know");
  // The CRC is computed over the unpacked bytes, so it checks both the method and the stored data.
  if (::crc32(0, content.data(), static_cast<uInt>(content.size())) != entry.crc)
    throw Unreadable("whose entry does not match its CRC-32");
  return content;
}

}  // namespace savestate
