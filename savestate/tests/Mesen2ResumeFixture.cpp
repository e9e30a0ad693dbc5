// Mesen 2's resume files: zip archives as its zip writer lays them out (local header and
// data of each entry in turn, no extra fields, no data descriptors, then the central
// directory and its end record), holding a screenshot, the savestate and the ROM's details.
#include <zlib.h>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::uint32_t LocalHeader = 0x04034b50;
constexpr std::uint32_t CentralRecord = 0x02014b50;
constexpr std::uint32_t EndRecord = 0x06054b50;
constexpr std::uint16_t DosTime = 7 << 11 | 8 << 5 | 5;  // 07:08:10
constexpr std::uint16_t DosDate = 44 << 9 | 5 << 5 | 6;  // 2024-05-06

std::uint32_t Crc32(ByteView bytes) {
  return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

Bytes Zip(const std::vector<ZipFile>& files, std::string_view comment) {
  Bytes archive;
  Bytes directory;
  for (const ZipFile& file : files) {
    const bool deflated = file.level > 0;
    const Bytes data = deflated ? RawDeflate(file.content, file.level) : file.content;
    const auto offset = static_cast<std::uint32_t>(archive.size());
    Bytes fields;  // from the flags to the name's and the extra field's lengths
    Append16(fields, 0);
    Append16(fields, deflated ? 8 : 0);
    Append16(fields, DosTime);
    Append16(fields, DosDate);
    Append32(fields, Crc32(file.content));
    Append32(fields, static_cast<std::uint32_t>(data.size()));
    Append32(fields, static_cast<std::uint32_t>(file.content.size()));
    Append16(fields, static_cast<std::uint16_t>(file.name.size()));
    Append16(fields, 0);
    Append32(archive, LocalHeader);
    Append16(archive, deflated ? 20 : 0);  // the version needed
    Append(archive, fields);
    Append(archive, file.name);
    Append(archive, data);
    Append32(directory, CentralRecord);
    Append16(directory, 0);  // made by
    Append16(directory, deflated ? 20 : 0);
    Append(directory, fields);
    Append16(directory, 0);  // the comment's length
    Append16(directory, 0);  // the disk
    Append16(directory, 0);  // internal attributes
    Append32(directory, 0);  // external attributes
    Append32(directory, offset);
    Append(directory, file.name);
  }
  const auto directoryAt = static_cast<std::uint32_t>(archive.size());
  Append(archive, directory);
  Append32(archive, EndRecord);
  Append32(archive, 0);  // this disk, the directory's disk
  Append16(archive, static_cast<std::uint16_t>(files.size()));
  Append16(archive, static_cast<std::uint16_t>(files.size()));
  Append32(archive, static_cast<std::uint32_t>(directory.size()));
  Append32(archive, directoryAt);
  Append16(archive, static_cast<std::uint16_t>(comment.size()));
  Append(archive, comment);
  return archive;
}

Bytes Mesen2Resume(const Bytes& state, bool deflated, std::string_view comment) {
  Bytes screenshot;
  Append(screenshot, "\x89PNG\r\n\x1a\n");
  Append(screenshot, RandomBytes(600, 95));
  Bytes romInfo;
  Append(romInfo, "Orvo III (U).nes\n/home/player/roms/Orvo III (U).nes\n\naspectratio=1.333\n");
  const int level = deflated ? 9 : 0;
  return Zip({{"Screenshot.png", screenshot, level}, {"Savestate.mss", state, level}, {"RomInfo.txt", romInfo, level}},
             comment);
}

// Decodes to every entry but the savestate as its local header, data and central record
// (the record's offset left out, which moves), then the savestate entry's name, method and
// time followed by the savestate decoded by ReadMesen2, then the comment. Checks
// that the end record, the directory and the local headers agree, that the entries follow
// one another, and every entry's sizes and CRC-32.
Decoded ReadMesen2Resume(const Bytes& file) {
  Check(file.size() >= 22, "no end record");
  std::size_t endAt = file.size() - 22;
  while (Read32(file, endAt) != EndRecord) {
    Check(endAt > 0, "no end record");
    --endAt;
  }
  Cursor end(file, endAt + 4);
  Check(end.U32("the disks") == 0, "several disks");
  const std::uint16_t entries = end.U16("the entries on this disk");
  Check(end.U16("the entries") == entries, "the entry counts differ");
  const std::uint32_t directorySize = end.U32("the directory's size");
  const std::uint32_t directoryAt = end.U32("the directory's offset");
  const std::uint16_t commentSize = end.U16("the comment's length");
  Check(directoryAt + directorySize == endAt, "the directory does not end at the end record");
  const ByteView comment = end.Take(commentSize, "the comment");
  Check(end.Left() == 0, "bytes after the comment");

  Decoded decoded;
  bool found = false;
  std::size_t nextEntry = 0;
  Cursor directory(ByteView(file).first(endAt), directoryAt);
  for (std::uint16_t i = 0; i < entries; ++i) {
    const std::size_t recordAt = directory.At();
    Check(directory.U32("a central record") == CentralRecord, "a central record's signature");
    directory.Take(4, "the versions");
    const ByteView fields = directory.Take(22, "a central record's fields");
    const std::uint16_t extraSize = directory.U16("the extra field's length");
    const std::uint16_t entryCommentSize = directory.U16("the entry comment's length");
    directory.Take(8, "the disk and attributes");
    const std::uint32_t localAt = directory.U32("the local header's offset");
    const std::size_t recordEnd = directory.At();
    const std::string name = directory.Text(fields[20] | fields[21] << 8, "the name");
    directory.Take(extraSize + entryCommentSize, "the extra field and the comment");
    Check(localAt == nextEntry, name + " does not follow the entry before it");

    Cursor local(ByteView(file).first(directoryAt), localAt);
    Check(local.U32(name + "'s local header") == LocalHeader, name + "'s local header signature");
    local.Take(2, "the version needed");
    const ByteView localFields = local.Take(22, name + "'s local fields");
    Check(std::equal(fields.begin(), fields.end(), localFields.begin()),
          name + "'s local header disagrees with the central directory");
    const std::uint16_t localExtraSize = local.U16(name + "'s local extra field's length");
    Check(local.Text(name.size(), name + "'s local name") == name, name + "'s local name differs");
    local.Take(localExtraSize, name + "'s local extra field");
    const std::uint16_t method = fields[2] | fields[3] << 8;
    const ByteView data = local.Take(Read32(fields, 12), name + "'s data");
    nextEntry = local.At();
    Check(method == 0 || method == 8, name + " is compressed by method " + std::to_string(method));
    const Bytes content = method == 8 ? RawInflate(data) : Bytes(data.begin(), data.end());
    Check(content.size() == Read32(fields, 16), name + "'s size differs from its content");
    Check(Crc32(content) == Read32(fields, 8), name + "'s CRC-32 does not match");

    if (name != "Savestate.mss") {
      Append(decoded.bytes, ByteView(file).subspan(localAt, nextEntry - localAt));
      Append(decoded.bytes, ByteView(file).subspan(recordAt, recordEnd - 4 - recordAt));
      Append(decoded.bytes, ByteView(file).subspan(recordEnd, directory.At() - recordEnd));
      continue;
    }
    Check(!found, "two savestates");
    found = true;
    Check((fields[0] & ~6) == 0 && fields[1] == 0, name + " has flags other than its deflate level's");
    Append(decoded.bytes, name);
    Append(decoded.bytes, fields.subspan(2, 6));  // the method and time
    const Decoded state = ReadMesen2(content);
    decoded.ramOffset = decoded.bytes.size() + state.ramOffset;
    Append(decoded.bytes, state.bytes);
  }
  Check(found, "no Savestate.mss");
  Check(nextEntry == directoryAt, "bytes between the last entry and the directory");
  Check(directory.At() == endAt, "bytes between the directory and the end record");
  Append(decoded.bytes, comment);
  return decoded;
}

}  // namespace savestate::tests
