#include "savestate/ZlibStream.h"

#include <zlib.h>

#include <new>

namespace savestate {

std::optional<Bytes> Inflate(std::span<const std::uint8_t> stream, std::uint32_t size) {
  Bytes bytes(size);
  uLongf length = size;
  uLong consumed = stream.size();
  // A stream that gives more than `size` fails for want of room; one that gives less, by length.
  if (::uncompress2(bytes.data(), &length, stream.data(), &consumed) != Z_OK || length != size) return std::nullopt;
  return bytes;
}

Bytes Deflate(std::span<const std::uint8_t> bytes) {
  Bytes stream(::compressBound(bytes.size()));
  uLongf length = stream.size();
  if (::compress2(stream.data(), &length, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::bad_alloc();  // with a buffer of compressBound, only memory can run out
  stream.resize(length);
  return stream;
}

}  // namespace savestate
