// RetroArch savestates: RZIP around RASTATE around the data of the Nestopia, FCEUmm,
// QuickNES or Mesen core.
#include <algorithm>
#include <optional>

#include "FormatFixture.h"

namespace savestate::tests {
namespace {

constexpr std::string_view RzipMagic{"#RZIPv\x01#", 8};
constexpr std::string_view RastateMagic{"RASTATE\x01", 8};

// Each block is a 4-byte id, a 32-bit size and the data, then zeros up to a multiple of 8: 13
// bytes of data get 3 zeros, 24 bytes get none.
void AppendBlock(Bytes& state, std::string_view id, ByteView data) {
  Append(state, id);
  Append32(state, static_cast<std::uint32_t>(data.size()));
  Append(state, data);
  // The outer % 8 turns a size that is already a multiple of 8 into no padding rather than 8
  // bytes.
  state.resize(state.size() + (8 - data.size() % 8) % 8, 0);
}

bool StartsWith(ByteView bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The data the chunks inflate to; `trailing` gets the bytes after the last chunk.
Bytes Unrzip(const Bytes& file, Bytes& trailing) {
  Cursor at(file);
  at.Expect(RzipMagic, "the RZIP magic");
  const std::uint32_t chunkSize = at.U32("the chunk size");
  const std::uint64_t total = at.U64("the total size");
  // A chunk size of 0 is refused, since every chunk would then have to inflate to nothing and the
  // total could never be reached.
  Check(chunkSize > 0, "the chunk size is 0");
  Bytes data;
  // Every chunk but the last must inflate to exactly the chunk size, and the last to what remains:
  // a total of 10000 with 4096-byte chunks takes 4096, 4096 and 1808.
  while (data.size() < total) {
    const std::uint32_t size = at.U32("a chunk's size");
    const Bytes chunk = Inflate(at.Take(size, "a chunk"));
    Check(chunk.size() == std::min<std::uint64_t>(chunkSize, total - data.size()),
          "a chunk inflates to " + std::to_string(chunk.size()) + " bytes, not a chunk or the rest of the total");
    Append(data, chunk);
  }
  // Bytes after the last chunk are kept rather than refused; ReadRetroArch appends them after the
  // inflated data.
  const ByteView rest = at.Take(at.Left(), "the bytes after the last chunk");
  trailing.assign(rest.begin(), rest.end());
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
    // Taken before the data is consumed, so the offset points at the block's data, past its id and
    // size.
    const std::size_t offset = at.At();
    at.Take(size, "block " + id);
    const ByteView padding = at.Take((8 - size % 8) % 8, "block " + id + "'s padding");
    Check(std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }),
          "block " + id + " is not padded with zeros");
    if (id == "END ") {
      Check(size == 0, "the END block is not empty");
      break;
    }
    // Other blocks, such as RPLY and ACHV, are read and their padding checked, but otherwise
    // skipped.
    if (id != "MEM ") continue;
    Check(!mem, "two MEM blocks");
    mem = CorePlace{offset, size};
  }
  Check(at.Left() == 0, "bytes after the END block");
  Check(mem.has_value(), "no MEM block");
  return *mem;
}

// The core is chosen by its leading magic, and the result is the RAM's offset within the core's
// bytes.
std::size_t RamInCore(ByteView core) {
  if (StartsWith(core, "FCS")) return ReadFceux(Bytes(core.begin(), core.end())).ramOffset;
  if (StartsWith(core, "MST")) return RamInMesen(core);
  if (StartsWith(core, "NESS")) return RamInQuickNesCore(core);
  throw BadFile("the data of an unknown core");
}

}  // namespace

Bytes Rzip(ByteView data, std::uint32_t chunkSize, int level) {
  Bytes file;
  Append(file, RzipMagic);
  Append32(file, chunkSize);
  Append64(file, data.size());
  // Each slice of at most chunkSize bytes is compressed on its own and preceded by its compressed
  // size.
  for (std::size_t at = 0; at < data.size(); at += chunkSize) {
    const Bytes chunk = ZlibStream(data.subspan(at, std::min<std::size_t>(chunkSize, data.size() - at)), level);
    Append32(file, static_cast<std::uint32_t>(chunk.size()));
    Append(file, chunk);
  }
  return file;
}

Bytes Rastate(ByteView core) {
  Bytes state;
  Append(state, RastateMagic);
  AppendBlock(state, "RPLY", RandomBytes(13, 21));  // blocks of a later RetroArch
  AppendBlock(state, "ACHV", RandomBytes(24, 22));
  // The core goes in the MEM block, the one MemBlock reports.
  AppendBlock(state, "MEM ", core);
  AppendBlock(state, "END ", {});
  return state;
}

Bytes FceummCore(const Bytes& ram) {
  return ClassicState(Sections(ram, {CpuLayout::WithDataBank, true, Screen::None}, 31), 9813);
}

Decoded ReadRetroArch(const Bytes& file) {
  Bytes trailing;
  // A file without the RZIP magic is taken as already inflated.
  Decoded decoded{StartsWith(file, RzipMagic) ? Unrzip(file, trailing) : file, 0};
  const CorePlace core =
      StartsWith(decoded.bytes, RastateMagic) ? MemBlock(decoded.bytes) : CorePlace{0, decoded.bytes.size()};
  const ByteView coreBytes = ByteView(decoded.bytes).subspan(core.offset, core.size);
  if (StartsWith(coreBytes, "NST\x1a")) {
    // The Nestopia core's tree, its RAM unpacked where it was packed; newer cores add 8
    // bytes after the tree.
    const auto treeEnd =
        static_cast<std::ptrdiff_t>(core.offset + std::min<std::size_t>(core.size, 8 + Read32(coreBytes, 4)));
    const auto treeAt = static_cast<std::ptrdiff_t>(core.offset);
    const Decoded nestopia = ReadNestopia(Bytes(decoded.bytes.begin() + treeAt, decoded.bytes.begin() + treeEnd));
    // Erasing and inserting swaps the packed tree for the unpacked one, shifting what follows;
    // core.offset lies before it, so it stays valid.
    decoded.bytes.erase(decoded.bytes.begin() + treeAt, decoded.bytes.begin() + treeEnd);
    decoded.bytes.insert(decoded.bytes.begin() + treeAt, nestopia.bytes.begin(), nestopia.bytes.end());
    decoded.ramOffset = core.offset + nestopia.ramOffset;
  } else {
    decoded.ramOffset = core.offset + RamInCore(coreBytes);
  }
  // Trailing bytes from the RZIP file are appended last, after any change in size.
  Append(decoded.bytes, trailing);
  return decoded;
}

}  // namespace savestate::tests
