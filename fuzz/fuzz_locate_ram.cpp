// Finding the party in arbitrary file contents.
//
// Input: the savestate file.
//
// Properties: the reader never crashes and never allocates past its bound (the smoke run
// sets -malloc_limit_mb); it either refuses a file that a format claims, with a file-access
// failure that names the file and says what it is, or gives a place for the table. A file
// that no format claims has the table at its fixed place. A RAM found in a claimed file lies
// wholly inside the file, or inside the data decoded from it; or the table is at its fixed
// place, as in a classic file whose sections cannot be walked. Reading the same file twice
// gives the same place, and decoded data encoded again reads back as the same data at the
// same place.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "SavestateFixture.h"
#include "savestate/Failure.h"
#include "savestate/PartyPlace.h"
#include "savestate/formats/Formats.h"

namespace {

using namespace savestate;
using fuzz::Require;

const std::string& SavestatePath() {
  static const tests::TempFolder folder;
  static const std::string path = folder.File("state.fc0");
  return path;
}

std::optional<FoundParty> Locate(const Format* claimant) {
  SavestateFile file(SavestatePath(), OpenMode::ReadWriteOrRead);
  try {
    return LocateParty(file);
  } catch (const Failure& failure) {
    const std::string message = failure.what();
    Require(failure.kind() == FailureKind::FileAccess, "a refusal is no file-access failure");
    Require(message.find(SavestatePath()) != std::string::npos, "a refusal does not name the file");
    Require(claimant != nullptr, "a file that no format claims is refused");
    Require(message.find("it is ") != std::string::npos, "a refusal does not say what the file is");
    return std::nullopt;
  }
}

bool SamePlace(const FoundParty& a, const FoundParty& b) {
  return TableOffset(a.place) == TableOffset(b.place) && a.place.decoded == b.place.decoded;
}

// The whole RAM around the table lies inside `size` bytes.
bool RamInside(std::int64_t tableOffset, std::size_t size) {
  const std::int64_t ram = tableOffset - static_cast<std::int64_t>(TableInRam);
  return ram >= 0 && static_cast<std::size_t>(ram) + RamSize <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tests::Bytes file(data, data + size);
  const Format* claimant = ClaimingFormat(ByteSpan(data, std::min(size, ClaimSize)));
  tests::WriteFile(SavestatePath(), file);
  const std::optional<FoundParty> found = Locate(claimant);
  if (!found) return 0;
  const std::optional<FoundParty> again = Locate(claimant);
  Require(again && SamePlace(*again, *found), "reading the same file twice gives another place");
  const RamPlace& place = found->place;

  if (!claimant) {
    Require(!place.decoded && TableOffset(place) == Offset(TableFirstPosition),
            "the table of a file that no format claims is not at its fixed place");
    return 0;
  }
  if (!place.decoded) {
    // A classic file whose sections cannot be walked keeps the table's fixed place.
    Require(RamInside(TableOffset(place), size) || TableOffset(place) == Offset(TableFirstPosition),
            "the RAM does not lie inside the file");
    return 0;
  }
  Require(RamInside(TableOffset(place), place.decoded->size()), "the RAM does not lie inside the decoded data");
  tests::Bytes encoded;
  try {
    encoded = place.encode(found->file, *place.decoded);
  } catch (const Failure& failure) {
    Require(failure.kind() == FailureKind::FileAccess, "encoding fails other than by file access");
    return 0;
  }
  tests::WriteFile(SavestatePath(), encoded);
  const std::optional<FoundParty> reread =
      Locate(ClaimingFormat(ByteSpan(encoded).first(std::min(encoded.size(), ClaimSize))));
  Require(reread && SamePlace(*reread, *found), "decoded data encoded again reads back otherwise");
  return 0;
}
