// Finding the party in arbitrary file contents.
//
// Input: the savestate file.
//
// Properties: the reader never crashes and never allocates past its bound (the smoke run
// sets -malloc_limit_mb); it either refuses an "FCSX" file with a file-access failure that
// names the file and says it is such a savestate, or gives a place for the table. A table
// found in the console RAM lies wholly inside that RAM, right after its sub-chunk header,
// inside the file or the inflated payload. A file of no known kind has the table at its
// fixed place. Reading the same file twice gives the same place.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "SavestateFixture.h"
#include "savestate/Failure.h"
#include "savestate/PartyPlace.h"

namespace {

using namespace savestate;
using fuzz::Require;

const std::string& SavestatePath() {
  static const tests::TempFolder folder;
  static const std::string path = folder.File("state.fc0");
  return path;
}

std::optional<PartyPlace> Locate() {
  SavestateFile file(SavestatePath(), OpenMode::ReadWriteOrRead);
  try {
    return LocateParty(file);
  } catch (const Failure& failure) {
    const std::string message = failure.what();
    Require(failure.kind() == FailureKind::FileAccess, "a refusal is no file-access failure");
    Require(message.find(SavestatePath()) != std::string::npos, "a refusal does not name the file");
    Require(message.find("FCEUX savestate") != std::string::npos, "a refusal does not say what the file is");
    return std::nullopt;
  }
}

// The RAM sub-chunk header that a table found in RAM follows: "RAM\0" and the size 0x800.
bool FollowsRamHeader(std::span<const std::uint8_t> bytes, std::int64_t tableOffset) {
  constexpr std::array<std::uint8_t, 8> header{'R', 'A', 'M', 0, 0x00, 0x08, 0, 0};
  const std::int64_t at = tableOffset - PartyInRam - static_cast<std::int64_t>(header.size());
  return at >= 0 && static_cast<std::size_t>(at) + header.size() + RamSize <= bytes.size() &&
         std::equal(header.begin(), header.end(), bytes.begin() + at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tests::Bytes file(data, data + size);
  tests::WriteFile(SavestatePath(), file);
  const std::optional<PartyPlace> place = Locate();
  const bool fcsx = size >= 4 && std::equal(data, data + 4, "FCSX");
  if (!place) {
    Require(fcsx, "a file other than an FCSX savestate is refused");
    return 0;
  }
  const std::optional<PartyPlace> again = Locate();
  Require(again && again->kind == place->kind && again->tableOffset == place->tableOffset &&
              again->payload == place->payload,
          "reading the same file twice gives another place");

  switch (place->kind) {
    case ContainerKind::Plain:
      Require(!fcsx, "an FCSX savestate is read as a plain file");
      Require(place->tableOffset == Offset(TableFirstPosition), "a plain file's table is not at its fixed place");
      break;
    case ContainerKind::Classic:
    case ContainerKind::Fcsx:
      Require(FollowsRamHeader(file, place->tableOffset), "the table is not inside the file's RAM");
      break;
    case ContainerKind::FcsxCompressed:
      Require(place->file == file, "the compressed file is not read as it is");
      Require(FollowsRamHeader(place->payload, place->tableOffset), "the table is not inside the payload's RAM");
      break;
  }
  return 0;
}
