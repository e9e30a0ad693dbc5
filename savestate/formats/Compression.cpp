#include "savestate/formats/Compression.h"

#include <zlib.h>

#include <array>
#include <limits>
#include <new>
#include <string_view>

namespace savestate {
namespace {

int WindowBits(Wrapper wrapper) {
  switch (wrapper) {
    case Wrapper::Gzip: return 16 + MAX_WBITS;
    case Wrapper::Raw: return -MAX_WBITS;
    case Wrapper::Zlib: break;
  }
  return MAX_WBITS;
}

// Both ends of every stream here fit zlib's 32-bit counts: the formats bound them far below.
uInt Count(std::size_t size) {
  if (size > std::numeric_limits<uInt>::max()) throw Unreadable("whose compressed data is too large");
  return static_cast<uInt>(size);
}

// What one call of inflate made of `stream`, written into `out`.
struct Inflation {
  int result;
  std::size_t produced;
  std::string_view message;  // zlib's own, a static text
};

Inflation InflateInto(ByteSpan stream, std::span<std::uint8_t> out, Wrapper wrapper, int flush) {
  z_stream z{};
  if (::inflateInit2(&z, WindowBits(wrapper)) != Z_OK) throw std::bad_alloc();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = Count(stream.size());
  z.next_out = out.data();
  z.avail_out = Count(out.size());
  const int result = ::inflate(&z, flush);
  const Inflation inflation{result, z.total_out, z.msg ? z.msg : ""};
  ::inflateEnd(&z);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  return inflation;
}

// Inflates `z`'s input into scratch space until it is used up, the stream ends or fails.
int InflateThrough(z_stream& z) {
  std::array<Bytef, 4096> scratch;
  int result = Z_OK;
  // A full output buffer may hold back input that was read but not yet decoded.
  while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
    z.next_out = scratch.data();
    z.avail_out = Count(scratch.size());
    result = ::inflate(&z, Z_NO_FLUSH);
  }
  return result;
}

}  // namespace

Bytes Inflate(ByteSpan stream, std::size_t size, Wrapper wrapper) {
  // Deflate packs at most 1032 bytes into one: a larger size is a lie, and is not allocated.
  constexpr std::size_t MostPacked = 1032;
  if (size / MostPacked > stream.size()) throw Unreadable("whose compressed data is damaged");
  Bytes bytes(size);
  const Inflation inflation = InflateInto(stream, bytes, wrapper, Z_FINISH);
  // zlib checks the checksum only once every byte has come out right.
  if (inflation.message == "incorrect data check" || inflation.message == "incorrect length check")
    throw Unreadable("whose checksum does not match its data");
  if (inflation.result != Z_STREAM_END || inflation.produced != size)
    throw Unreadable("whose compressed data is damaged");
  return bytes;
}

Bytes InflateStart(ByteSpan stream, std::size_t most, Wrapper wrapper) {
  Bytes bytes(most);
  bytes.resize(InflateInto(stream, bytes, wrapper, Z_SYNC_FLUSH).produced);
  return bytes;
}

bool BeginsZlibStream(ByteSpan start) {
  constexpr std::uint8_t PresetDictionary = 0x20;  // in the header's second byte
  constexpr std::size_t HeaderSize = 2;
  constexpr std::size_t DictionaryIdSize = 4;
  constexpr std::size_t CheckSize = 4;
  if (start.size() < HeaderSize) return false;
  const bool presetDictionary = (start[1] & PresetDictionary) != 0;
  const std::size_t header = presetDictionary ? HeaderSize + DictionaryIdSize : HeaderSize;

  z_stream z{};
  if (::inflateInit2(&z, MAX_WBITS) != Z_OK) throw std::bad_alloc();
  z.next_in = const_cast<Bytef*>(start.data());
  z.avail_in = Count(start.size());
  int result = InflateThrough(z);
  if (result == Z_NEED_DICT) {
    // Without the dictionary the checksum cannot be checked, but the deflate data can.
    static const std::array<Bytef, 1u << MAX_WBITS> zeros{};
    result = ::inflateReset2(&z, -MAX_WBITS);
    if (result == Z_OK) result = ::inflateSetDictionary(&z, zeros.data(), Count(zeros.size()));
    if (result == Z_OK) result = InflateThrough(z);
    // The deflate data ends here only when the checksum follows and nothing else.
    if (result == Z_STREAM_END && z.avail_in != CheckSize) result = Z_DATA_ERROR;
  }
  ::inflateEnd(&z);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  // A header alone has not begun any data yet.
  return result == Z_STREAM_END || ((result == Z_OK || result == Z_BUF_ERROR) && start.size() > header);
}

Bytes Deflate(ByteSpan bytes, Wrapper wrapper) {
  z_stream z{};
  if (::deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(wrapper), 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  Bytes stream(::deflateBound(&z, bytes.size()));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = Count(bytes.size());
  z.next_out = stream.data();
  z.avail_out = Count(stream.size());
  const int result = ::deflate(&z, Z_FINISH);
  stream.resize(z.total_out);
  ::deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::bad_alloc();  // with deflateBound's room, only memory can run out
  return stream;
}

}  // namespace savestate
