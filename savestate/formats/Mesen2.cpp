// Mesen 2's savestates (".mss"): a header naming the emulator, the format and the console,
// a zlib-packed preview, the ROM's name, then key/value records: packed in one zlib stream
// after their raw and packed sizes, or raw to the end of the file. The RAM is the record
// "memoryManager.internalRam". Mesen 2 inflates into exactly the raw size, which a save keeps.

#include <optional>
#include <string>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Layers.h"

namespace savestate {
namespace {

constexpr std::size_t FormatVersionAt = 7;
constexpr std::uint32_t FormatVersion = 4;
constexpr std::uint32_t Nes = 2;
constexpr std::string_view RamKey = "memoryManager.internalRam";
constexpr std::string_view PastEnd = "whose records run past the end of the file";

bool Claims(ByteSpan first) { return StartsWith(first, "MSS"); }

// Every record is walked, so that records cut short are refused as Mesen 2 refuses them.
RamPlace LocateInRecords(ByteSpan records) {
  std::optional<std::size_t> ram;
  for (Cursor cursor(records, 0, std::string(PastEnd)); !cursor.AtEnd();) {
    const std::string_view key = cursor.Text();
    const std::uint32_t size = cursor.U32();
    if (key == RamKey && size == RamSize) ram = cursor.at();
    cursor.Skip(size);
  }
  if (!ram) throw Unreadable("whose records hold no console RAM");
  return {*ram, std::nullopt, {}};
}

RamPlace Locate(ByteSpan file) {
  Cursor header(file, FormatVersionAt, "whose header is cut short");
  if (header.U32() != FormatVersion) throw Unreadable("of a format version the editor does not know");
  if (header.U32() != Nes) throw Unreadable("of another console than the NES");
  header.Skip(12);            // the frame buffer's size, width and height
  header.Skip(4);             // the scale
  header.Skip(header.U32());  // the packed preview
  header.Skip(header.U32());  // the ROM's name
  const bool packed = header.U8() != 0;
  if (!packed) return InPart(header.at(), file.size() - header.at(), LocateInRecords(file.subspan(header.at())), {});

  const std::uint32_t rawSize = header.U32();
  const std::size_t packedSizeAt = header.at();
  const std::uint32_t packedSize = header.U32();
  if (rawSize > MaxDecodedSize)
    throw Unreadable("whose header gives a size of " + std::to_string(rawSize) +
                     " bytes, more than any savestate holds");
  const ByteSpan stream =
      Cursor(file, header.at(), "whose compressed data runs past the end of the file").Take(packedSize);
  Bytes records = Inflate(stream, rawSize);
  const std::size_t streamEnd = static_cast<std::size_t>(stream.data() - file.data()) + stream.size();
  Encoder encode = [packedSizeAt, streamEnd](ByteSpan given, ByteSpan newRecords) {
    const Bytes newStream = Deflate(newRecords);
    Bytes bytes(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(packedSizeAt + 4));
    PutLittleEndian32(bytes, packedSizeAt, static_cast<std::uint32_t>(newStream.size()));
    bytes.insert(bytes.end(), newStream.begin(), newStream.end());
    bytes.insert(bytes.end(), given.begin() + static_cast<std::ptrdiff_t>(streamEnd), given.end());
    return bytes;
  };
  RamPlace inRecords = LocateInRecords(records);
  return InDecoded(std::move(records), std::move(inRecords), std::move(encode));
}

}  // namespace

const Format Mesen2Format{"a Mesen 2 savestate", "Mesen 2 savestates", "*.mss *.rgd", Claims, Locate};

}  // namespace savestate
