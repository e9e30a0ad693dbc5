#pragma once
// The zlib and gzip streams that savestates keep their data in.

#include <memory>

#include "savestate/formats/Format.h"

namespace savestate {

// Deflate packs at most 1032 bytes into one: a larger decoded size is a lie, and is not allocated.
inline constexpr std::size_t MostPacked = 1032;

// How a deflate stream is framed: in zlib's header and checksum, or bare, as a zip entry
// holds it (whose CRC-32 the zip reader checks).
enum class Framing { Zlib, Raw };

// Inflates zlib streams one after another with one zlib state, reset between them: a file
// of many small streams (RZIP's chunks) sets zlib up once, not once a stream.
class Inflater {
public:
  explicit Inflater(Framing framing = Framing::Zlib);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Fills `out` with what `stream` inflates to. Throws Unreadable unless the stream is
  // whole, gives exactly as many bytes and matches its checksum (a raw stream has none); it
  // is never inflated past `out`.
  void Into(ByteSpan stream, std::span<std::uint8_t> out);

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Deflates zlib streams at zlib's default level one after another, like Inflater. A stream
// of a few bytes gets a zlib state sized for it: clearing the default state's 64 KiB hash
// table for each of a million one-byte streams would take seconds.
class Deflater {
public:
  // For streams of at most `most` bytes each.
  explicit Deflater(std::size_t most);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Appends `bytes`, at most the size given at construction, to `to` as one stream.
  void Append(ByteSpan bytes, Bytes& to);

private:
  struct State;
  std::unique_ptr<State> state_;
};

// The `size` bytes that the stream `stream` inflates to, checked as Inflater checks them;
// a size beyond what the stream can hold is refused before it is allocated.
Bytes Inflate(ByteSpan stream, std::size_t size, Framing framing = Framing::Zlib);

// `bytes` as one zlib stream at zlib's default level.
Bytes Deflate(ByteSpan bytes);

// Whether `start`, the first bytes of a file, begin a zlib stream of any window size: a valid
// header, then deflate data that inflates without an error as far as it goes. Data after a
// preset dictionary's id is inflated against a dictionary of zeros, which any distance fits.
bool BeginsZlibStream(ByteSpan start);

// What a gzip file holds besides its data, which a save keeps: the first member's header
// as stored (its time, name, extra field and comment) and the bytes after the last member.
struct GzipFrame {
  Bytes header;
  Bytes trailing;
};

// A gzip file as zlib's gzread reads it: a member, then another one for as long as the
// bytes after a member begin with gzip's magic. The bytes after the last member are not
// read (zeros, often).
struct GzipFile {
  Bytes data;  // of every member, in order
  std::shared_ptr<const GzipFrame> frame;
};

// Throws Unreadable unless every member is whole and matches its checksum and length, or
// when the members give more than `most` bytes.
GzipFile ReadGzip(ByteSpan file, std::size_t most);

// The first bytes, at most `most`, that ReadGzip would give: fewer when the members are
// damaged early or end, none when the file is no gzip. Nothing is checked.
Bytes GzipStart(ByteSpan file, std::size_t most);

// `data` as one gzip member with the frame's header, then the frame's trailing bytes.
Bytes WriteGzip(const GzipFrame& frame, ByteSpan data);

}  // namespace savestate
