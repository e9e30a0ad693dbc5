#include "savestate/PartyPlace.h"

#include <algorithm>
#include <array>
#include <string>

#include "savestate/Failure.h"

namespace savestate {
namespace {

Failure Senseless(const SavestateFile& file, const std::string& why) {
  return FileFailure("read", file.name(), "it is an FCEUX savestate " + why);
}

std::optional<std::int64_t> FindRamInFile(SavestateFile& file, std::int64_t end) {
  return FindRam([&](std::int64_t at, std::span<std::uint8_t> buffer) { return file.ReadAt(at, buffer); }, HeaderSize,
                 end);
}

std::optional<std::int64_t> FindRamInPayload(const Bytes& payload) {
  const auto read = [&](std::int64_t at, std::span<std::uint8_t> buffer) {
    const auto from = payload.begin() + at;
    const std::size_t count = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(payload.end() - from));
    std::copy_n(from, count, buffer.begin());
    return count;
  };
  return FindRam(read, 0, static_cast<std::int64_t>(payload.size()));
}

PartyPlace LocateUncompressed(SavestateFile& file, const ContainerHeader& header) {
  if (header.payloadSize > file.Size() - HeaderSize)
    throw Senseless(file, "whose sections run past the end of the file");
  const auto ram = FindRamInFile(file, HeaderSize + header.payloadSize);
  if (!ram) throw Senseless(file, "whose sections hold no console RAM");
  return {ContainerKind::Fcsx, *ram + PartyInRam, {}, {}};
}

PartyPlace LocateCompressed(SavestateFile& file, const ContainerHeader& header) {
  if (header.payloadSize > MaxPayloadSize)
    throw Senseless(file, "whose header gives a size of " + std::to_string(header.payloadSize) +
                              " bytes, more than any savestate holds");
  const std::int64_t size = file.Size();
  if (size > MaxCompressedFileSize)
    throw Senseless(file, "of " + std::to_string(size) + " bytes, more than any savestate takes");
  if (header.storedSize > size - HeaderSize)
    throw Senseless(file, "whose compressed data runs past the end of the file");

  PartyPlace place{ContainerKind::FcsxCompressed, 0, Bytes(static_cast<std::size_t>(size)), {}};
  if (file.ReadAt(0, place.file) != place.file.size()) throw Senseless(file, "that changed while it was read");
  auto payload = Inflate(std::span(place.file).subspan(HeaderSize, header.storedSize), header.payloadSize);
  if (!payload) throw Senseless(file, "whose compressed data is damaged");
  place.payload = std::move(*payload);
  const auto ram = FindRamInPayload(place.payload);
  if (!ram) throw Senseless(file, "whose sections hold no console RAM");
  place.tableOffset = *ram + PartyInRam;
  return place;
}

}  // namespace

PartyPlace LocateParty(SavestateFile& file) {
  std::array<std::uint8_t, HeaderSize> first{};
  const std::size_t headerRead = file.ReadAt(0, first);
  const ContainerHeader header = ReadHeader(std::span(first).first(headerRead));
  if (header.kind == ContainerKind::Fcsx && headerRead < HeaderSize) throw Senseless(file, "whose header is cut short");
  switch (header.kind) {
    case ContainerKind::Plain: return {};
    case ContainerKind::Classic: {
      if (header.payloadSize > file.Size() - HeaderSize) return {};
      const auto ram = FindRamInFile(file, HeaderSize + header.payloadSize);
      if (!ram) return {};
      return {ContainerKind::Classic, *ram + PartyInRam, {}, {}};
    }
    case ContainerKind::Fcsx: return LocateUncompressed(file, header);
    case ContainerKind::FcsxCompressed: return LocateCompressed(file, header);
  }
  return {};
}

}  // namespace savestate
