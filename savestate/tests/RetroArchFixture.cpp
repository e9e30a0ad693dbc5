// RetroArch savestates: RZIP around RASTATE around the data of the Nestopia, FCEUmm,
// QuickNES or Mesen core, and the Mesen 0.9.9 core's own layout.
#include <algorithm>
#include <cctype>
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::string_view RzipMagic{"#RZIPv\x01#", 8};
constexpr std::string_view RastateMagic{"RASTATE\x01", 8};

void AppendBlock(Bytes& state, std::string_view id, ByteView data) {
  Append(state, id);
  Append32(state, static_cast<std::uint32_t>(data.size()));
  Append(state, data);
  state.resize(state.size() + (8 - data.size() % 8) % 8, 0);
}

bool StartsWith(ByteView bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

Bytes Unrzip(const Bytes& file) {
  Cursor at(file);
  at.Expect(RzipMagic, "the RZIP magic");
  const std::uint32_t chunkSize = at.U32("the chunk size");
  const std::uint64_t total = at.U64("the total size");
  Check(chunkSize > 0, "the chunk size is 0");
  Bytes data;
  while (at.Left() > 0) {
    const std::uint32_t size = at.U32("a chunk's size");
    const Bytes chunk = Inflate(at.Take(size, "a chunk"));
    Check(chunk.size() <= chunkSize, "a chunk inflates to more than the chunk size");
    Check(at.Left() == 0 || chunk.size() == chunkSize, "a chunk before the last inflates to less than the chunk size");
    Append(data, chunk);
  }
  Check(data.size() == total, "the chunks inflate to " + std::to_string(data.size()) + " bytes, not the total size");
  return data;
}

// Where the core's data lies in a RetroArch state's (inflated) bytes.
struct CorePlace {
  std::size_t offset = 0;
  std::size_t size = 0;
};

CorePlace MemBlock(ByteView state) {
  Cursor at(state);
  at.Expect(RastateMagic, "the RASTATE magic");
  std::optional<CorePlace> mem;
  for (;;) {
    const std::string id = at.Text(4, "a block's id");
    const std::uint32_t size = at.U32("block " + id + "'s size");
    const std::size_t offset = at.At();
    at.Take(size, "block " + id);
    const ByteView padding = at.Take((8 - size % 8) % 8, "block " + id + "'s padding");
    Check(std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }),
          "block " + id + " is not padded with zeros");
    if (id == "END ") {
      Check(size == 0, "the END block is not empty");
      break;
    }
    if (id != "MEM ") continue;
    Check(!mem, "two MEM blocks");
    mem = CorePlace{offset, size};
  }
  Check(at.Left() == 0, "bytes after the END block");
  Check(mem.has_value(), "no MEM block");
  return *mem;
}

std::size_t RamInMesenCore(ByteView core) {
  Cursor at(core);
  at.Expect("MST", "the Mesen magic");
  at.U32("the emulator version");
  Check(at.U32("the format version") >= 12, "a format version before 12");
  at.Take(3, "the mapper");
  const std::string sha1 = at.Text(40, "the ROM's SHA-1");
  Check(sha1.size() == 40 &&
            std::all_of(sha1.begin(), sha1.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }),
        "the ROM's SHA-1 is not 40 upper-case hex digits");
  at.Take(at.U32("the ROM name's length"), "the ROM's name");
  at.Take(at.U32("the CPU block's size"), "the CPU block");
  at.Take(at.U32("the PPU block's size"), "the PPU block");
  const std::uint32_t size = at.U32("the memory manager block's size");
  Check(size >= 12 + 0x800, "the memory manager block is too small to hold the RAM");
  Cursor block(at.Take(size, "the memory manager block"));
  block.U32("the memory manager's first value");
  block.U32("the memory manager's second value");
  Check(block.U32("the RAM's size") == 0x800, "the RAM's size is not 0x800");
  return at.At() - size + 12;
}

std::size_t RamInCore(ByteView core) {
  if (StartsWith(core, "NST\x1a")) {
    // Stored raw: the tree decodes to itself. Newer cores add 8 bytes after the tree.
    const Bytes tree(core.begin(), core.begin() + std::min<std::size_t>(core.size(), 8 + Read32(core, 4)));
    const Decoded nestopia = ReadNestopia(tree);
    Check(nestopia.bytes == tree, "the Nestopia core's RAM is packed");
    return nestopia.ramOffset;
  }
  if (StartsWith(core, "FCS")) return ReadFceux(Bytes(core.begin(), core.end())).ramOffset;
  if (StartsWith(core, "MST")) return RamInMesenCore(core);
  if (StartsWith(core, "NESS")) return RamInQuickNesCore(core);
  throw BadFile("the data of an unknown core");
}

}  // namespace

Bytes Rzip(ByteView data, std::uint32_t chunkSize) {
  Bytes file;
  Append(file, RzipMagic);
  Append32(file, chunkSize);
  Append64(file, data.size());
  for (std::size_t at = 0; at < data.size(); at += chunkSize) {
    const Bytes chunk = ZlibStream(data.subspan(at, std::min<std::size_t>(chunkSize, data.size() - at)), 6);
    Append32(file, static_cast<std::uint32_t>(chunk.size()));
    Append(file, chunk);
  }
  return file;
}

Bytes Rastate(ByteView core) {
  Bytes state;
  Append(state, RastateMagic);
  AppendBlock(state, "RPLY", RandomBytes(13, 21));  // a block of a later RetroArch
  AppendBlock(state, "MEM ", core);
  AppendBlock(state, "END ", {});
  return state;
}

Bytes FceummCore(const Bytes& ram) {
  return ClassicState(Sections(ram, {CpuLayout::WithDataBank, true, Screen::None}, 31), 9813);
}

Bytes MesenCore(const Bytes& ram) {
  Bytes core;
  Append(core, "MST");
  Append32(core, 0x000909);
  Append32(core, 13);
  Append(core, Bytes{0, 0, 0});  // mapper 0, submapper 0
  Append(core, "0123456789ABCDEF0123456789ABCDEF01234567");
  constexpr std::string_view name = "Orvo III (U).nes";
  Append32(core, static_cast<std::uint32_t>(name.size()));
  Append(core, name);
  for (const std::size_t size : {0x2Du, 0x951u}) {  // the CPU's and the PPU's blocks
    Append32(core, static_cast<std::uint32_t>(size));
    Append(core, RandomBytes(size, static_cast<unsigned>(size)));
  }
  Append32(core, 12 + 0x800);
  for (const std::uint32_t value : {0x804u, 0x804u, 0x800u}) Append32(core, value);
  Append(core, ram);
  Append32(core, 0x1A0);  // the APU's block
  Append(core, RandomBytes(0x1A0, 5));
  core.resize(0x2000, 0);
  return core;
}

Decoded ReadRetroArch(const Bytes& file) {
  Decoded decoded{StartsWith(file, RzipMagic) ? Unrzip(file) : file, 0};
  const CorePlace core =
      StartsWith(decoded.bytes, RastateMagic) ? MemBlock(decoded.bytes) : CorePlace{0, decoded.bytes.size()};
  decoded.ramOffset = core.offset + RamInCore(ByteView(decoded.bytes).subspan(core.offset, core.size));
  return decoded;
}

}  // namespace savestate::tests
