// Mesen 2 savestates: "MSS", a preview, the ROM's name, then key/value records, deflated
// or stored as they are.
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

// The record key that the writer and the reader both use for the 0x800-byte RAM.
constexpr std::string_view RamKey = "memoryManager.internalRam";

// Record layout: the key, a zero byte ending it, a 32-bit value length, then the value; a key
// holding a zero byte would end early.
void AppendRecord(Bytes& records, std::string_view key, ByteView value) {
  Append(records, key);
  records.push_back(0);
  Append32(records, static_cast<std::uint32_t>(value.size()));
  Append(records, value);
}

// Returns the RAM value's offset within `records`, failing on a missing RAM record, a second one
// or a size other than 0x800.
std::size_t RamInRecords(ByteView records) {
  std::optional<std::size_t> ram;
  for (Cursor at(records); at.Left() > 0;) {
    std::string key;
    // Builds the key byte by byte up to its zero terminator; the cursor fails if the records end
    // first.
    for (char c; (c = static_cast<char>(at.Byte("a record's key"))) != '\0';) key += c;
    const std::uint32_t size = at.U32("record " + key + "'s size");
    // Taken before the value is skipped, so it points at the value's first byte.
    const std::size_t offset = at.At();
    at.Take(size, "record " + key);
    if (key != RamKey) continue;
    Check(size == 0x800, "the RAM record holds " + std::to_string(size) + " bytes");
    Check(!ram, "two RAM records");
    ram = offset;
  }
  Check(ram.has_value(), "no RAM record");
  return *ram;
}

}  // namespace

Bytes Mesen2(const Bytes& ram, bool compressed) {
  Bytes file;
  Append(file, "MSS");
  // Packed as major<<16 | minor<<8 | patch, so 2.1.1 gives 0x020101.
  Append32(file, 2 << 16 | 1 << 8 | 1);  // 2.1.1
  Append32(file, 4);                     // the format version
  Append32(file, 2);                     // the NES
  constexpr std::uint32_t width = 256, height = 240;
  // The raw preview size, 256*240*4 = 245760, followed by the width, the height and the value 100.
  Append32(file, width * height * 4);
  Append32(file, width);
  Append32(file, height);
  Append32(file, 100);
  const Bytes preview = ZlibStream(Bytes(width * height * 4, 0x3F), 6);
  Append32(file, static_cast<std::uint32_t>(preview.size()));
  Append(file, preview);
  constexpr std::string_view name = "Orvo III (U)";
  Append32(file, static_cast<std::uint32_t>(name.size()));
  Append(file, name);
  Bytes records;
  AppendRecord(records, "cpu.state.a", RandomBytes(1, 71));
  AppendRecord(records, "cpu.state.pc", RandomBytes(2, 72));
  AppendRecord(records, "ppu.vram", RandomBytes(0x800, 73));
  AppendRecord(records, RamKey, ram);
  AppendRecord(records, "memoryManager.openBus", RandomBytes(1, 74));
  AppendRecord(records, "apu.square1.duty", RandomBytes(1, 75));
  // Flag 0 means the records follow as they are; flag 1 means the raw size, the packed size and a
  // zlib stream follow.
  file.push_back(compressed ? 1 : 0);
  if (!compressed) {
    Append(file, records);
    return file;
  }
  const Bytes packed = ZlibStream(records, 1);
  Append32(file, static_cast<std::uint32_t>(records.size()));
  Append32(file, static_cast<std::uint32_t>(packed.size()));
  Append(file, packed);
  return file;
}

Decoded ReadMesen2(const Bytes& file) {
  Cursor at(file);
  at.Expect("MSS", "the magic");
  at.U32("the emulator version");
  const std::uint32_t format = at.U32("the format version");
  Check(format >= 3, "a format version before 3");
  // Only format 3 carries a 40-byte SHA-1 before the console type.
  if (format == 3) at.Take(40, "the ROM's SHA-1");
  Check(at.U32("the console type") == 2, "the console is not the NES");
  // The four 32-bit values after the console type: the raw preview size, the width, the height and
  // 100.
  at.Take(16, "the preview's sizes");
  at.Take(at.U32("the preview's length"), "the preview");
  at.Take(at.U32("the ROM name's length"), "the ROM's name");
  const std::uint8_t flag = at.Byte("the compression flag");
  Check(flag <= 1, "the compression flag is " + std::to_string(flag));
  // Stored records: the RAM offset is the records' start plus the offset within them.
  if (flag == 0) return {file, at.At() + RamInRecords(ByteView(file).subspan(at.At()))};
  const std::uint32_t rawSize = at.U32("the raw size");
  // Keeps the header through the raw size; the packed size and stream are replaced by the inflated
  // records.
  Decoded decoded{Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at.At())), 0};
  const Bytes records = Inflate(at.Take(at.U32("the packed size"), "the packed records"));
  Check(at.Left() == 0, "bytes after the packed records");
  Check(records.size() == rawSize,
        "the records inflate to " + std::to_string(records.size()) + " bytes, not the raw size");
  // Computed before the records are appended, so bytes.size() is still the header's length.
  decoded.ramOffset = decoded.bytes.size() + RamInRecords(records);
  Append(decoded.bytes, records);
  return decoded;
}

}  // namespace savestate::tests
