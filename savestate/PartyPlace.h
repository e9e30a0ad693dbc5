#pragma once
// Where the party table lies in an open savestate, whatever emulator wrote it.

#include <array>
#include <cstdint>

#include "savestate/PartyTable.h"
#include "savestate/SavestateFile.h"
#include "savestate/formats/Format.h"

namespace savestate {

// Where the console RAM lies in an open savestate (RamPlace, Format.h): either in the file
// itself, to be edited in place, or in data decoded from it, which a save encodes into a
// whole new file: the place's `encode` is then given the file's bytes as read.
struct FoundParty {
  RamPlace place;
  Bytes file;  // empty when the RAM lies in the file as stored
};

// Finds the format that claims the file and the console RAM in it. A file that no format
// claims has the table at its fixed place. Throws a file-access Failure that says what the
// file is and why when a claimed file makes no sense or cannot be edited safely; the
// place's `encode` throws one when the new file cannot be made, or would make a file the
// load refuses.
FoundParty LocateParty(SavestateFile& file);

// Where the table starts: in the file, or in the decoded data.
inline std::int64_t TableOffset(const RamPlace& place) {
  return static_cast<std::int64_t>(place.offset + TableInRam);
}

using TableBytes = std::array<std::uint8_t, TableSpan>;

// The table as the file holds it now, from the file or its decoded data; bytes past the
// end of the file read as 0.
TableBytes ReadTable(const SavestateFile& file, const RamPlace& place);

}  // namespace savestate
