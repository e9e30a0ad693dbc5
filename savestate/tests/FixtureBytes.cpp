/*
 * Provides byte helpers for the savestate fixtures: little-endian writers and readers, zlib
 * wrappers, gzip member builders and a bounds-checked cursor. Deflated and Inflated do all the
 * deflate work, with windowBits picking the wrapper in zlib's convention: 15 for zlib, 15 + 16 for
 * gzip, -15 for none. Content failures go through Check as BadFile, and every Cursor read goes
 * through Take, which checks bounds before it advances.
 */
#include "FixtureBytes.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

namespace savestate::tests {

void Check(bool holds, const std::string& what) {
  if (!holds) throw BadFile(what);
}

void Append(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

void Append(Bytes& bytes, ByteView tail) { bytes.insert(bytes.end(), tail.begin(), tail.end()); }

void Append16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Append64(Bytes& bytes, std::uint64_t value) {
  Append32(bytes, static_cast<std::uint32_t>(value));
  Append32(bytes, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t Read32(ByteView bytes, std::size_t at) {
  Check(at + 4 <= bytes.size(), "a 32-bit number past the end");
  // The top byte is widened to 32 bits before its shift, because shifting a promoted int that has
  // bit 7 set left by 24 would overflow int.
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::size_t Find(ByteView bytes, std::string_view text) {
  const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  // Throws std::logic_error rather than BadFile, so a handler for BadFile does not catch it.
  if (at == bytes.end()) throw std::logic_error("no \"" + std::string(text) + "\" in the bytes");
  return static_cast<std::size_t>(at - bytes.begin());
}

namespace {

Bytes Deflated(ByteView bytes, int level, int windowBits, ByteView dictionary = {}) {
  z_stream stream{};
  if (::deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  if (!dictionary.empty() &&
      ::deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
    throw std::runtime_error("deflateSetDictionary failed");
  // deflateBound sizes the output so that one Z_FINISH call ends the stream. Any result but
  // Z_STREAM_END throws, after deflateEnd has freed the stream.
  Bytes out(::deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = ::deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  ::deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

Bytes Inflated(ByteView input, int windowBits, const std::string& kind) {
  z_stream stream{};
  Check(::inflateInit2(&stream, windowBits) == Z_OK, "inflateInit2 failed");
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  Bytes out;
  int result = Z_OK;
  // Inflates into a 16 KiB buffer until inflate stops returning Z_OK. Z_BUF_ERROR with no input
  // left means the input ended mid-stream; it ends the loop and fails the first Check. Input still
  // left after Z_STREAM_END means bytes follow the stream, which fails the second Check.
  while (result == Z_OK) {
    std::uint8_t buffer[16384];
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    result = ::inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  const std::size_t left = stream.avail_in;
  ::inflateEnd(&stream);
  Check(result == Z_STREAM_END, kind + " data is damaged or cut short");
  Check(left == 0, kind + " stream ends before its stored size");
  return out;
}

}  // namespace

Bytes ZlibStream(ByteView bytes, int level) { return Deflated(bytes, level, 15); }

Bytes ZlibStream(ByteView bytes, int level, int windowBits, ByteView dictionary) {
  // zlib deflates with a window of 512 bytes at least, whose distances stay below 256: a
  // header that says 256 bytes holds for them.
  Bytes stream = Deflated(bytes, level, std::max(windowBits, 9), dictionary);
  // Rewrites the header for the requested window. CMF becomes (windowBits - 8) << 4 | 8, FLG keeps
  // its top three bits, and FCHECK is set so that CMF × 256 + FLG is a multiple of 31. For
  // windowBits 15 and FLG bits 0x80: 0x7880 % 31 = 3, so 28 is added, giving 0x78 0x9C.
  stream[0] = static_cast<std::uint8_t>((windowBits - 8) << 4 | Z_DEFLATED);
  stream[1] = static_cast<std::uint8_t>(stream[1] & 0xE0);
  stream[1] = static_cast<std::uint8_t>(stream[1] + (31 - (stream[0] << 8 | stream[1]) % 31) % 31);
  return stream;
}

Bytes Gzip(ByteView bytes) { return Deflated(bytes, 6, 15 + 16); }

Bytes GzipHeader(bool withFields) {
  constexpr std::uint8_t Extra = 4, Name = 8, Comment = 16, HeaderCrc = 2;
  // The 10 fixed bytes are gzip's magic, method 8, flags, four time bytes, extra flags and the OS
  // byte. With fields, XLEN is two little-endian bytes before the extra data. The name and comment
  // keep their terminating NUL through the explicit lengths, and the header CRC is the low 16 bits
  // of CRC-32 over every byte before it.
  Bytes header{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  if (!withFields) return header;
  header[3] = Extra | Name | Comment | HeaderCrc;
  const Bytes time{0x80, 0x3C, 0x33, 0x69};  // a modification time in 2025
  std::copy(time.begin(), time.end(), header.begin() + 4);
  const std::string_view extra{"OV\x04\0Orvo", 8};
  header.push_back(static_cast<std::uint8_t>(extra.size()));
  header.push_back(0);
  Append(header, extra);
  Append(header, std::string_view{"game.mc0\0", 9});
  Append(header, std::string_view{"saved by a frontend\0", 20});
  const uLong crc = ::crc32(0, header.data(), static_cast<uInt>(header.size()));
  header.push_back(static_cast<std::uint8_t>(crc));
  header.push_back(static_cast<std::uint8_t>(crc >> 8));
  return header;
}

Bytes GzipTrailingBytes() {
  Bytes after{0x1F, 0x9D};
  Append(after, "left by another tool\n");
  return after;
}

Bytes GzipMember(ByteView bytes, ByteView header) {
  Bytes member(header.begin(), header.end());
  Append(member, Deflated(bytes, 6, -15));
  // The trailer is the CRC-32 of the uncompressed bytes, then their length, both as little-endian
  // 32-bit numbers.
  Append32(member, static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  Append32(member, static_cast<std::uint32_t>(bytes.size()));
  return member;
}

Bytes GzRead(ByteView file) {
  // The file goes through an anonymous memory file so that zlib's own gzread does the reading. It
  // is written whole, rewound to offset 0 and handed to gzdopen, and gzclose later closes the
  // descriptor. gzread returns 0 at the end and a negative count on error, and the message is
  // fetched before gzclose frees the handle.
  const int descriptor = ::memfd_create("gzip", MFD_CLOEXEC);
  Check(descriptor >= 0, "memfd_create failed");
  Check(::write(descriptor, file.data(), file.size()) == static_cast<ssize_t>(file.size()) &&
            ::lseek(descriptor, 0, SEEK_SET) == 0,
        "the gzip file cannot be written to memory");
  const gzFile gzip = ::gzdopen(descriptor, "rb");
  Check(gzip != nullptr, "gzdopen failed");
  Bytes data;
  int got = 0;
  do {
    std::uint8_t buffer[16384];
    got = ::gzread(gzip, buffer, sizeof buffer);
    if (got > 0) data.insert(data.end(), buffer, buffer + got);
  } while (got > 0);
  int error = Z_OK;
  const std::string message = ::gzerror(gzip, &error);
  ::gzclose(gzip);
  Check(got == 0 && error == Z_OK, "gzread fails: " + message);
  return data;
}

Bytes RawDeflate(ByteView bytes, int level) { return Deflated(bytes, level, -15); }

// windowBits 15 + 16 accepts only a gzip wrapper, 15 a zlib one, and -15 in RawInflate none.
Bytes Inflate(ByteView input, bool gzip) { return Inflated(input, gzip ? 15 + 16 : 15, gzip ? "gzip" : "zlib"); }

Bytes RawInflate(ByteView stream) { return Inflated(stream, -15, "deflate"); }

std::uint8_t Cursor::Byte(const std::string& field) { return Take(1, field)[0]; }

std::uint16_t Cursor::U16(const std::string& field) {
  const ByteView bytes = Take(2, field);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t Cursor::U32(const std::string& field) { return Read32(Take(4, field), 0); }

std::uint64_t Cursor::U64(const std::string& field) {
  const ByteView bytes = Take(8, field);
  return Read32(bytes, 0) | static_cast<std::uint64_t>(Read32(bytes, 4)) << 32;
}

// at_ advances only after the bounds check, so a failed read leaves the cursor where it was.
ByteView Cursor::Take(std::size_t size, const std::string& field) {
  Check(size <= Left(), field + " runs past the end");
  const ByteView taken = bytes_.subspan(at_, size);
  at_ += size;
  return taken;
}

std::string Cursor::Text(std::size_t size, const std::string& field) {
  const ByteView bytes = Take(size, field);
  std::string text(bytes.begin(), bytes.end());
  // Everything from the first NUL on is dropped, padding and any later bytes alike.
  return text.substr(0, text.find('\0'));
}

void Cursor::Expect(std::string_view magic, const std::string& field) {
  const ByteView bytes = Take(magic.size(), field);
  // Compares as unsigned bytes, so magic characters above 0x7F match whatever the signedness of
  // char.
  Check(std::equal(magic.begin(), magic.end(), bytes.begin(),
                   [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }),
        field + " is not \"" + std::string(magic) + "\"");
}

}  // namespace savestate::tests
