#pragma once
// Reading a format's little-endian fields in order, never past the end of its bytes.

#include <cstdint>
#include <string>

#include "savestate/formats/Format.h"

namespace savestate {

std::uint32_t LittleEndian32(ByteSpan bytes);  // the first 4 bytes
void PutLittleEndian32(Bytes& bytes, std::size_t at, std::uint32_t value);
bool StartsWith(ByteSpan bytes, std::string_view magic);

class Cursor {
public:
  // A read past the end throws Unreadable(`pastEnd`), e.g. "whose blocks run past the end of the file".
  Cursor(ByteSpan bytes, std::size_t at, std::string pastEnd) : bytes_(bytes), at_(at), pastEnd_(std::move(pastEnd)) {}

  std::size_t at() const { return at_; }
  bool AtEnd() const { return at_ >= bytes_.size(); }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    const ByteSpan bytes = Take(2);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  }
  std::uint32_t U32() { return LittleEndian32(Take(4)); }
  std::uint64_t U64() {
    const ByteSpan bytes = Take(8);
    return LittleEndian32(bytes) | std::uint64_t{LittleEndian32(bytes.subspan(4))} << 32;
  }
  // The text up to the next NUL byte, which is passed over.
  std::string_view Text();
  // The next `count` bytes.
  ByteSpan Take(std::uint64_t count);
  void Skip(std::uint64_t count) { Take(count); }

private:
  ByteSpan bytes_;
  std::size_t at_;
  std::string pastEnd_;
};

}  // namespace savestate
