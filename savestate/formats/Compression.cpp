#include "savestate/formats/Compression.h"

#include <zlib.h>

#include <limits>
#include <new>
#include <string_view>

namespace savestate {
namespace {

int WindowBits(Wrapper wrapper) { return wrapper == Wrapper::Gzip ? 16 + MAX_WBITS : MAX_WBITS; }

// Both ends of every stream here fit zlib's 32-bit counts: the formats bound them far below.
uInt Count(std::size_t size) {
  if (size > std::numeric_limits<uInt>::max()) throw Unreadable("whose compressed data is too large");
  return static_cast<uInt>(size);
}

}  // namespace

Bytes Inflate(ByteSpan stream, std::size_t size, Wrapper wrapper) {
  // Deflate packs at most 1032 bytes into one: a larger size is a lie, and is not allocated.
  constexpr std::size_t MostPacked = 1032;
  if (size / MostPacked > stream.size()) throw Unreadable("whose compressed data is damaged");
  Bytes bytes(size);
  z_stream z{};
  if (::inflateInit2(&z, WindowBits(wrapper)) != Z_OK) throw std::bad_alloc();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = Count(stream.size());
  z.next_out = bytes.data();
  z.avail_out = Count(size);
  const int result = ::inflate(&z, Z_FINISH);
  const std::string_view message = z.msg ? z.msg : "";
  const bool whole = result == Z_STREAM_END && z.total_out == size;
  ::inflateEnd(&z);
  if (result == Z_MEM_ERROR) throw std::bad_alloc();
  // zlib checks the checksum only once every byte has come out right.
  if (message == "incorrect data check" || message == "incorrect length check")
    throw Unreadable("whose checksum does not match its data");
  if (!whole) throw Unreadable("whose compressed data is damaged");
  return bytes;
}

Bytes InflateStart(ByteSpan stream, std::size_t most, Wrapper wrapper) {
  Bytes bytes(most);
  z_stream z{};
  if (::inflateInit2(&z, WindowBits(wrapper)) != Z_OK) throw std::bad_alloc();
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = Count(stream.size());
  z.next_out = bytes.data();
  z.avail_out = Count(most);
  ::inflate(&z, Z_SYNC_FLUSH);
  bytes.resize(z.total_out);
  ::inflateEnd(&z);
  return bytes;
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
