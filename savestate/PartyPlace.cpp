#include "savestate/PartyPlace.h"

#include <algorithm>
#include <array>
#include <string>

#include "savestate/Failure.h"
#include "savestate/formats/Formats.h"

namespace savestate {
namespace {

Failure Refusal(std::string_view action, const std::string& fileName, const Format& format, const Unreadable& why) {
  return FileFailure(action, fileName, WhatItIs(format, why));
}

Bytes ReadWhole(SavestateFile& file, const Format& format) {
  const std::int64_t size = file.Size();
  if (size > static_cast<std::int64_t>(MaxFileSize))
    throw Refusal("read", file.name(), format,
                  Unreadable("of " + std::to_string(size) + " bytes, more than any savestate takes"));
  Bytes bytes(static_cast<std::size_t>(size));
  if (file.ReadAt(0, bytes) != bytes.size())
    throw Refusal("read", file.name(), format, Unreadable("that changed while it was read"));
  return bytes;
}

// The RAM in `bytes` as `format` places it. A file shorter than the bytes a claim judges may
// have been claimed only as a save would grow it, with zeros: its format then judges those
// bytes, which names what the file is, and a savestate cut that short is refused.
RamPlace Locate(const Format& format, const Bytes& bytes) {
  if (bytes.size() >= ClaimSize || format.claims(bytes)) return format.locate(bytes);
  const auto grown = PaddedFirstBytes(bytes);
  format.locate(grown);
  throw Unreadable("that is cut short");
}

}  // namespace

FoundParty LocateParty(SavestateFile& file) {
  std::array<std::uint8_t, ClaimSize> first{};
  const std::size_t firstRead = file.ReadAt(0, first);
  const Format* format = ClaimingFormat(std::span(first).first(firstRead));
  if (!format) {
    RamPlace fixed;  // no format: the classic fixed position, in the file as it is
    fixed.offset = static_cast<std::size_t>(Offset(TableFirstPosition)) - TableInRam;
    return {std::move(fixed), {}};
  }

  Bytes bytes = ReadWhole(file, *format);
  RamPlace ram;
  try {
    ram = Locate(*format, bytes);
  } catch (const Unreadable& why) {
    throw Refusal("read", file.name(), *format, why);
  }
  if (!ram.decoded) return {std::move(ram), {}};
  ram.encode = [encode = std::move(ram.encode), fileName = file.name(), format](ByteSpan given, ByteSpan decoded) {
    try {
      Bytes bytes = encode(given, decoded);
      // Never write what the load would refuse.
      if (bytes.size() > MaxFileSize)
        throw Unreadable("that would grow to " + std::to_string(bytes.size()) +
                         " bytes, more than any savestate takes");
      return bytes;
    } catch (const Unreadable& why) {
      throw Refusal("save", fileName, *format, why);
    }
  };
  return {std::move(ram), std::move(bytes)};
}

TableBytes ReadTable(const SavestateFile& file, const RamPlace& place) {
  TableBytes table{};
  if (place.decoded) std::copy_n(place.decoded->begin() + TableOffset(place), table.size(), table.begin());
  else file.ReadAt(TableOffset(place), table);
  return table;
}

}  // namespace savestate
