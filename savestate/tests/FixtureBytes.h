#pragma once
// The byte handling the savestate fixtures share: little-endian numbers, zlib and gzip
// streams, and a cursor that reads a file field by field and says which field is wrong.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "SavestateFixture.h"

namespace savestate::tests {

using ByteView = std::span<const std::uint8_t>;

// A field of a savestate that is not what its format requires.
class BadFile : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Throws BadFile saying `what` when `holds` is false.
void Check(bool holds, const std::string& what);

void Append(Bytes& bytes, std::string_view text);
void Append(Bytes& bytes, ByteView tail);
void Append16(Bytes& bytes, std::uint16_t value);
void Append32(Bytes& bytes, std::uint32_t value);
void Append64(Bytes& bytes, std::uint64_t value);
std::uint32_t Read32(ByteView bytes, std::size_t at);

// The offset of the first `text` in `bytes`; throws when there is none.
std::size_t Find(ByteView bytes, std::string_view text);

// `bytes` as one zlib stream at `level`.
Bytes ZlibStream(ByteView bytes, int level);
// The same with a window of 2^`windowBits` bytes (8-15) in its header, deflated against a
// preset `dictionary` when there is one.
Bytes ZlibStream(ByteView bytes, int level, int windowBits, ByteView dictionary);
// `bytes` as one gzip member, through zlib's gzip mode.
Bytes Gzip(ByteView bytes);
// A gzip member's header: zlib's own (no time, no fields), or one with every field other
// tools write: a time, an extra field, a name, a comment and a CRC of the header.
Bytes GzipHeader(bool withFields);
// Bytes after a gzip file's last member, which gzread leaves unread: they begin with gzip's
// first magic byte, but not with its second.
Bytes GzipTrailingBytes();
// `bytes` as one gzip member after `header`: raw deflate, then the CRC-32 and the length.
Bytes GzipMember(ByteView bytes, ByteView header);
// What zlib's gzread, through which Mednafen reads its savestates, gives of `file`; throws
// BadFile when gzread reports an error.
Bytes GzRead(ByteView file);
// What `stream`, one whole zlib stream (or gzip member with `gzip`), inflates to; throws
// BadFile unless its checksum holds and it ends exactly where `stream` ends.
Bytes Inflate(ByteView stream, bool gzip = false);
// A bare deflate stream, with no header and no checksum, as a zip entry holds it; and what
// such a stream inflates to, checked as Inflate checks.
Bytes RawDeflate(ByteView bytes, int level);
Bytes RawInflate(ByteView stream);

// A savestate with every compression layer undone, and where the console RAM lies in it.
// A file stored as it is decodes to itself.
struct Decoded {
  Bytes bytes;
  std::size_t ramOffset = 0;
};

// Reads a file front to back; every read past the end throws BadFile naming the field.
class Cursor {
public:
  explicit Cursor(ByteView bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

  std::size_t At() const { return at_; }
  std::size_t Left() const { return bytes_.size() - at_; }
  std::uint8_t Byte(const std::string& field);
  std::uint16_t U16(const std::string& field);
  std::uint32_t U32(const std::string& field);
  std::uint64_t U64(const std::string& field);
  ByteView Take(std::size_t size, const std::string& field);
  std::string Text(std::size_t size, const std::string& field);  // NUL padding removed
  void Expect(std::string_view magic, const std::string& field);

private:
  ByteView bytes_;
  std::size_t at_ = 0;
};

}  // namespace savestate::tests
