#pragma once
// Where the party table lies in an open savestate, whatever kind of file it is.

#include <cstdint>

#include "savestate/PartyTable.h"
#include "savestate/SavestateContainer.h"
#include "savestate/SavestateFile.h"
#include "savestate/ZlibStream.h"

namespace savestate {

// A compressed savestate is read whole; a file larger than this is none.
inline constexpr std::int64_t MaxCompressedFileSize = 2 * std::int64_t{MaxPayloadSize};

struct PartyPlace {
  ContainerKind kind = ContainerKind::Plain;
  // The offset of the table's first byte: in the file, or in `payload` when compressed.
  std::int64_t tableOffset = Offset(TableFirstPosition);
  Bytes file;     // compressed: every byte of the file, as read
  Bytes payload;  // compressed: its sections, inflated
};

// Reads the file's header and finds the console RAM the table lies in. A plain file, or a
// classic one whose sections cannot be walked, has the table at its fixed place. Throws a
// file-access Failure that says why when an "FCSX" savestate does not make sense.
PartyPlace LocateParty(SavestateFile& file);

}  // namespace savestate
