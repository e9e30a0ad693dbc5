// puNES's savestates (".p00"-".p0B"): a 32-bit version, the ROM's CRC-32 and the size of
// the data, which is also where the PNG screenshot appended after it begins; then every
// field raw, with no names. The console RAM is the first memory record: a 32-bit 1, a
// 64-bit size of 0x800 and the bytes. With no magic, only the version, a data size that
// points exactly at the PNG signature and a memory record after the RAM tell such a file.

#include <algorithm>
#include <array>
#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"

namespace savestate {
namespace {

constexpr std::uint32_t FirstVersion = 100;
constexpr std::uint32_t LastVersion = 102;
constexpr std::size_t DataSizeAt = 8;
constexpr std::size_t HeaderSize = 12;
constexpr std::uint32_t RecordHeaderSize = 12;  // a 32-bit flag and a 64-bit size
constexpr std::string_view PngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::array<std::uint8_t, RecordHeaderSize> RamRecord{1, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};

bool Claims(ByteSpan first) {
  if (first.size() < HeaderSize) return false;
  const std::uint32_t version = LittleEndian32(first);
  const std::uint32_t dataSize = LittleEndian32(first.subspan(DataSizeAt));
  return version >= FirstVersion && version <= LastVersion && dataSize >= HeaderSize + RecordHeaderSize + RamSize &&
         dataSize <= MaxFileSize;
}

// Whether a memory record begins at `at`: a flag of 0 with no bytes, or of 1 with bytes
// that end inside the data.
bool IsMemoryRecord(ByteSpan data, std::size_t at) {
  if (data.size() - at < RecordHeaderSize) return false;
  Cursor record(data, at, {});
  const std::uint32_t present = record.U32();
  const std::uint64_t size = record.U64();
  return (present == 0 && size == 0) || (present == 1 && size <= data.size() - record.at());
}

RamPlace Locate(ByteSpan file) {
  const std::size_t dataSize = LittleEndian32(file.subspan(DataSizeAt));
  if (dataSize + PngSignature.size() > file.size()) throw Unreadable("whose data size runs past the end of the file");
  if (!StartsWith(file.subspan(dataSize), PngSignature))
    throw Unreadable("whose data size does not lead to its screenshot");
  const ByteSpan data = file.first(dataSize);
  const auto record = std::search(data.begin() + HeaderSize, data.end(), RamRecord.begin(), RamRecord.end());
  const auto ram = static_cast<std::size_t>(record - data.begin()) + RecordHeaderSize;
  if (record == data.end() || ram + RamSize > data.size() || !IsMemoryRecord(data, ram + RamSize))
    throw Unreadable("whose fields hold no console RAM");
  return {ram, std::nullopt, {}};
}

}  // namespace

const Format PunesFormat{"a puNES savestate", "puNES savestates", "*.p0?", Claims, Locate};

}  // namespace savestate
