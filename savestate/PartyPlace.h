#pragma once
// Where the party table lies in an open savestate, whatever emulator wrote it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "savestate/PartyTable.h"
#include "savestate/SavestateFile.h"
#include "savestate/formats/Format.h"

namespace savestate {

// Either the table lies in the file itself, to be edited in place, or in data decoded from
// it, which a save encodes into a whole new file.
struct PartyPlace {
  std::int64_t tableOffset = Offset(TableFirstPosition);  // in the file, or in `decoded`
  std::optional<Bytes> decoded;
  // With `decoded`: the new file's bytes around changed decoded data. Throws a file-access
  // Failure when they cannot be made, or would make a file the load refuses.
  std::function<Bytes(ByteSpan decoded)> encode;
};

// Finds the format that claims the file and the console RAM in it. A file that no format
// claims has the table at its fixed place. Throws a file-access Failure that says what the
// file is and why when a claimed file makes no sense or cannot be edited safely.
PartyPlace LocateParty(SavestateFile& file);

using TableBytes = std::array<std::uint8_t, TableSpan>;

// The table as the file holds it now, from the file or its decoded data; bytes past the
// end of the file read as 0.
TableBytes ReadTable(const SavestateFile& file, const PartyPlace& place);

}  // namespace savestate
