/*
 * Reads and writes 32-bit little-endian values, matches byte signatures, and carries out Cursor's
 * two checked reads, on which U8 to U64 and Skip rest. Take checks the count before it moves the
 * cursor, so a failed read leaves the cursor where it was.
 */
#include "savestate/formats/Cursor.h"

#include <algorithm>

namespace savestate {

std::uint32_t LittleEndian32(ByteSpan bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutLittleEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // bytes.at throws unless all four bytes exist: 0x11223344 is written 44 33 22 11.
  for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

bool StartsWith(ByteSpan bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::string_view Cursor::Text() {
  // min keeps subspan in range when the cursor starts past the end; find then sees nothing, and
  // the read throws.
  const ByteSpan rest = bytes_.subspan(std::min(at_, bytes_.size()));
  const auto end = std::find(rest.begin(), rest.end(), 0);
  if (end == rest.end()) throw Unreadable(pastEnd_);
  // The NUL is taken too, but left out of the view: "RAM\0" gives "RAM".
  const ByteSpan text = Take(static_cast<std::uint64_t>(end - rest.begin()) + 1);
  return {reinterpret_cast<const char*>(text.data()), text.size() - 1};
}

ByteSpan Cursor::Take(std::uint64_t count) {
  // at_ is never checked by the constructor, so it may lie past the end; comparing count with what
  // is left cannot overflow, as at_ + count could.
  if (at_ > bytes_.size() || count > bytes_.size() - at_) throw Unreadable(pastEnd_);
  const ByteSpan taken = bytes_.subspan(at_, static_cast<std::size_t>(count));
  at_ += static_cast<std::size_t>(count);
  return taken;
}

}  // namespace savestate
