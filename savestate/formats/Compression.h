#pragma once
// The zlib and gzip streams that savestates keep their data in.

#include "savestate/formats/Format.h"

namespace savestate {

// Raw: a bare deflate stream, as a zip entry holds it, with no header and no checksum.
enum class Wrapper { Zlib, Gzip, Raw };

// The `size` bytes that `stream` inflates to. Throws Unreadable unless the stream is whole,
// gives exactly `size` bytes and matches its checksum (a raw stream has none). The caller bounds `size`: it is
// allocated as it stands.
Bytes Inflate(ByteSpan stream, std::size_t size, Wrapper wrapper = Wrapper::Zlib);

// The first bytes, at most `most`, that `stream` inflates to: fewer when it is damaged
// early or ends, none when it is no stream. Nothing is checked.
Bytes InflateStart(ByteSpan stream, std::size_t most, Wrapper wrapper);

// Whether `start`, the first bytes of a file, begin a zlib stream of any window size: a valid
// header, then deflate data that inflates without an error as far as it goes. Data after a
// preset dictionary's id is inflated against a dictionary of zeros, which any distance fits.
bool BeginsZlibStream(ByteSpan start);

// `bytes` as one stream at zlib's default level.
Bytes Deflate(ByteSpan bytes, Wrapper wrapper = Wrapper::Zlib);

}  // namespace savestate
