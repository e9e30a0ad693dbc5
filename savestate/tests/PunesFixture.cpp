// puNES savestates: the version, the ROM's CRC-32 and the data size, every field raw, the
// console RAM the first memory record (a 32-bit 1, a 64-bit size, the bytes), and a PNG
// screenshot from the data size on.
#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::string_view PngSignature{"\x89PNG\r\n\x1a\n", 8};

void AppendRecord(Bytes& state, ByteView memory) {
  Append32(state, memory.empty() ? 0 : 1);
  Append64(state, memory.size());
  Append(state, memory);
}

}  // namespace

Bytes Punes(const Bytes& ram, std::uint32_t version) {
  Bytes state;
  Append32(state, version);
  Append32(state, 0x5EEDC0DE);                                 // the ROM's CRC-32
  Append32(state, 0);                                          // the data size, below
  Append(state, RandomBytes(version >= 101 ? 517 : 516, 71));  // the CPU, PPU and APU fields
  AppendRecord(state, ram);
  AppendRecord(state, {});                      // no work RAM
  AppendRecord(state, RandomBytes(0x800, 72));  // the name tables
  Append(state, RandomBytes(301, 73));
  Put32(state, 8, static_cast<std::uint32_t>(state.size()));
  Append(state, PngSignature);
  Append(state, RandomBytes(700, 74));  // the PNG's chunks
  return state;
}

Decoded ReadPunes(const Bytes& file) {
  Cursor at(file);
  const std::uint32_t version = at.U32("the version");
  Check(version >= 100 && version <= 102, "version " + std::to_string(version));
  at.U32("the ROM's CRC-32");
  const std::uint32_t size = at.U32("the data size");
  Check(size <= file.size(), "the data size runs past the end");
  Cursor png(file, size);
  png.Expect(PngSignature, "the PNG signature at the data size");
  const std::size_t record = Find(ByteView(file).first(size), {"\x01\0\0\0\0\x08\0\0\0\0\0\0", 12});
  Check(record >= 12, "a memory record inside the header");
  Cursor ram(file, record + 12);
  ram.Take(0x800, "the RAM");
  const std::uint32_t next = ram.U32("the next memory record's flag");
  Check(next <= 1, "the RAM is not followed by a memory record");
  Check(ram.At() + 8 + ram.U64("the next memory record's size") <= size, "the next memory record runs past the data");
  return {file, record + 12};
}

}  // namespace savestate::tests
