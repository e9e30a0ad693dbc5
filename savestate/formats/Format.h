#pragma once
// One kind of savestate file: how it is recognised from its first bytes, where the console's
// 2 KiB work RAM lies in it, and how the file is written again once that RAM has changed.
// A format that wraps another (a compression, a container) hands its decoded bytes to the
// inner format's `locate` and composes the two places.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace savestate {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// The console's work RAM, $0000-$07FF, which every format stores whole, once.
inline constexpr std::size_t RamSize = 0x800;

// The bytes a format was given (`given`, as they were when it found the RAM), rebuilt around
// changed decoded data. The caller keeps the given bytes, so that no format copies them.
using Encoder = std::function<Bytes(ByteSpan given, ByteSpan decoded)>;

// Where the RAM lies in the bytes a format was given.
struct RamPlace {
  std::size_t offset = 0;        // of the RAM's first byte: in `decoded` when there is one
  std::optional<Bytes> decoded;  // none: the RAM lies in the given bytes, stored as they are
  Encoder encode;                // with `decoded`: how to write the given bytes again
};

// Why bytes that a format claims cannot be edited: "whose compressed data is damaged".
// The reason completes a sentence that names what the file is: "it is a Mednafen savestate
// whose ...", or after a comma "it is a PNG image, not a savestate". A format that finds the
// file is something else after all ("gzip-compressed data") says so in `description`.
class Unreadable : public std::runtime_error {
public:
  explicit Unreadable(const std::string& reason) : std::runtime_error(reason) {}
  Unreadable(std::string_view description, const std::string& reason)
      : std::runtime_error(reason), description_(description) {}

  std::string_view description() const { return description_; }

private:
  std::string_view description_;  // empty: the claiming format's own
};

// No savestate comes near these sizes; a larger size in a header is not believed.
inline constexpr std::size_t MaxFileSize = 32u << 20;
inline constexpr std::size_t MaxDecodedSize = 16u << 20;

struct Format {
  std::string_view description;  // what a message calls such a file: "a Mednafen savestate"
  std::string_view filterName;   // the open dialog's entry, "Mednafen savestates"; empty: none
  std::string_view patterns;     // the usual file names, for that entry: "*.mc?"
  // Whether the file's first ClaimSize bytes (all of a shorter file, or those padded with
  // zeros) are this format's.
  bool (*claims)(ByteSpan first);
  // The RAM in the whole file; throws Unreadable when the file makes no sense or cannot be
  // edited safely.
  RamPlace (*locate)(ByteSpan file);
};

// Enough for every signature, and for a zlib stream's first blocks to show whether it inflates.
inline constexpr std::size_t ClaimSize = 64;

}  // namespace savestate
