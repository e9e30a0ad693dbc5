/*
 * Tells savestate kinds apart by their first bytes and walks their sections to the work RAM.
 * ReadHeader checks the magic and reads the header's little-endian size fields. FindRam steps over
 * sections, each a one-byte type and a 32-bit size, until type 1. It then steps over its
 * four-byte-named sub-chunks until one named "RAM" that is exactly RamSize bytes long. ReadChunk
 * checks every header and body against the range that holds it, so a walk never reads past `end`.
 */
#include "savestate/SavestateContainer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace savestate {
namespace {

constexpr std::string_view ClassicMagic{"FCS", 3};
constexpr std::string_view FcsxMagic{"FCSX", 4};
// An "FCSX" header whose stored-size field holds this value keeps its sections uncompressed; any
// other value is the zlib stream's size.
constexpr std::uint32_t StoredUncompressed = 0xFFFFFFFF;
constexpr std::uint8_t CpuSection = 1;
constexpr std::array<std::uint8_t, 4> RamName{'R', 'A', 'M', 0};

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// A section's or sub-chunk's header: `nameSize` bytes of type or name, then a 32-bit size.
template <std::size_t nameSize>
struct ChunkHeader {
  std::array<std::uint8_t, nameSize> name{};
  std::int64_t bodyBegin = 0;
  std::int64_t bodyEnd = 0;
};

// The chunk header at `at`, if it and the body it announces end by `end`.
template <std::size_t nameSize>
std::optional<ChunkHeader<nameSize>> ReadChunk(const ByteReader& read, std::int64_t at, std::int64_t end) {
  std::array<std::uint8_t, nameSize + 4> bytes{};
  // The comparison is in 64 bits, so a range too short for a header fails before any read; a short
  // read also ends the walk. Example: a one-byte name at 10 with `end` 12 needs 5 bytes, has 2,
  // gives nothing.
  if (end - at < static_cast<std::int64_t>(bytes.size()) || read(at, bytes) != bytes.size()) return std::nullopt;
  ChunkHeader<nameSize> chunk;
  std::copy_n(bytes.begin(), nameSize, chunk.name.begin());
  chunk.bodyBegin = at + static_cast<std::int64_t>(bytes.size());
  // Example: a four-byte name at 100 gives a body from 108; a size of 0x800 ends it at 2156. A
  // 32-bit size added to a 64-bit offset cannot overflow.
  chunk.bodyEnd = chunk.bodyBegin + LittleEndian32(std::span(bytes).subspan(nameSize));
  if (chunk.bodyEnd > end) return std::nullopt;
  return chunk;
}

// The RAM sub-chunk among the sub-chunks that fill section 1's body.
std::optional<std::int64_t> FindRamInCpuSection(const ByteReader& read, std::int64_t begin, std::int64_t end) {
  for (std::int64_t at = begin; at < end;) {
    const auto chunk = ReadChunk<4>(read, at, end);
    if (!chunk) return std::nullopt;
    // A "RAM" sub-chunk of any other size is passed over like any other, and the walk goes on.
    if (chunk->name == RamName && chunk->bodyEnd - chunk->bodyBegin == RamSize) return chunk->bodyBegin;
    at = chunk->bodyEnd;
  }
  return std::nullopt;
}

}  // namespace

ContainerHeader ReadHeader(std::span<const std::uint8_t> first) {
  ContainerHeader header;
  // "FCSX" is tested first because "FCS" is its prefix: tested the other way round, every FCSX
  // file would be read as classic.
  if (StartsWith(first, FcsxMagic)) {
    header.kind = ContainerKind::Fcsx;
    // A cut-short "FCSX" header stays Fcsx with both sizes 0.
    if (first.size() < HeaderSize) return header;
    header.payloadSize = LittleEndian32(first.subspan(4));
    // The stored size is read from offset 12; bytes 8 to 11 are not read here.
    const std::uint32_t stored = LittleEndian32(first.subspan(12));
    if (stored != StoredUncompressed) {
      header.kind = ContainerKind::FcsxCompressed;
      header.storedSize = stored;
    }
  } else if (StartsWith(first, ClassicMagic) && first.size() >= HeaderSize) {
    header.kind = ContainerKind::Classic;
    header.payloadSize = LittleEndian32(first.subspan(4));
  }
  return header;
}

std::optional<std::int64_t> FindRam(const ByteReader& read, std::int64_t begin, std::int64_t end) {
  for (std::int64_t at = begin; at < end;) {
    const auto section = ReadChunk<1>(read, at, end);
    if (!section) return std::nullopt;
    // Only the first section of type 1 is searched. When its RAM is missing, the result is
    // nothing, and later sections are not looked at.
    if (section->name[0] == CpuSection) return FindRamInCpuSection(read, section->bodyBegin, section->bodyEnd);
    at = section->bodyEnd;
  }
  return std::nullopt;
}

void PutLittleEndian32(std::span<std::uint8_t, 4> bytes, std::uint32_t value) {
  // Example: 0x12345678 is stored as 78 56 34 12.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace savestate
