#pragma once
// The zlib streams a compressed savestate stores its sections in.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace savestate {

using Bytes = std::vector<std::uint8_t>;

// The bytes that `stream` inflates to, if it is one whole zlib stream that gives exactly
// `size` bytes. The caller bounds `size`: it is allocated as it stands.
std::optional<Bytes> Inflate(std::span<const std::uint8_t> stream, std::uint32_t size);

// `bytes` as one zlib stream at zlib's default level.
Bytes Deflate(std::span<const std::uint8_t> bytes);

}  // namespace savestate
