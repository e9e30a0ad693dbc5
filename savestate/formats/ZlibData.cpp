// A file that is one zlib stream, as no savestate format the editor knows stores itself:
// recognised by a stream that really begins, so that it is refused rather than edited at the
// fixed place. Two bytes that merely pass as a zlib header do not make a file zlib data.

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Compression.h"

namespace savestate {
namespace {

RamPlace Locate(ByteSpan) { throw Unreadable("that holds no savestate the editor knows"); }

}  // namespace

const Format ZlibDataFormat{"zlib-compressed data", {}, {}, BeginsZlibStream, Locate};

}  // namespace savestate
