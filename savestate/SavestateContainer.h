#pragma once
// The kinds of savestate file the editor tells apart by their first bytes, and the walk
// through their sections to the console's work RAM, which holds the party table.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace savestate {

enum class ContainerKind {
  Plain,           // no known header: the table lies at its fixed place
  Classic,         // "FCS": sections stored as they are
  Fcsx,            // "FCSX" with its sections stored as they are
  FcsxCompressed,  // "FCSX" with its sections in a zlib stream
};

inline constexpr std::int64_t HeaderSize = 16;
inline constexpr std::uint32_t RamSize = 0x800;
inline constexpr std::int64_t PartyInRam = 0x300;  // the table's offset inside the RAM
// No savestate payload comes near this; a larger size in a header is not believed.
inline constexpr std::uint32_t MaxPayloadSize = 16u << 20;

// The fields of the 16-byte header that tell where the sections are.
struct ContainerHeader {
  ContainerKind kind = ContainerKind::Plain;
  std::uint32_t payloadSize = 0;  // the sections' size, uncompressed
  std::uint32_t storedSize = 0;   // "FCSX" compressed: the zlib stream's size
};

// Recognises the header among the file's first bytes; `first` may be shorter than a
// header, even empty. An "FCSX" header cut short is Fcsx with both sizes 0; a classic
// one is Plain.
ContainerHeader ReadHeader(std::span<const std::uint8_t> first);

// Reads up to buffer.size() bytes at a 0-based offset and returns how many it read.
using ByteReader = std::function<std::size_t(std::int64_t offset, std::span<std::uint8_t> buffer)>;

// Walks the sections that fill [begin, end) to the 0x800-byte "RAM" sub-chunk of section
// 1 and returns the offset of its first byte, or nothing when the sections do not lead
// there: one runs past `end`, or section 1 or its RAM is missing.
std::optional<std::int64_t> FindRam(const ByteReader& read, std::int64_t begin, std::int64_t end);

// Stores `value` little-endian at `bytes`, as every header field is stored.
void PutLittleEndian32(std::span<std::uint8_t, 4> bytes, std::uint32_t value);

}  // namespace savestate
