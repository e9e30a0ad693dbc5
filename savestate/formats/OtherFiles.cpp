// Files that players keep beside their savestates and that are plainly something else:
// pictures (RetroArch's thumbnails), archives and compressed data, programs, documents and
// the game's own image. Each is known by its signature and refused, never edited. A short
// list rather than an identification library such as libmagic: loading its database and
// asking it once costs many times a whole load of a plain savestate, and its answers reach
// far beyond the kinds a player keeps beside savestates.

#include <algorithm>
#include <array>
#include <string_view>

#include "savestate/formats/AllFormats.h"
#include "savestate/formats/Cursor.h"
#include "savestate/formats/Formats.h"

namespace savestate {
namespace {

using namespace std::string_view_literals;

struct OtherKind {
  std::string_view description;  // "a PNG image"
  bool (*matches)(ByteSpan first);
};

// A BMP's file header is followed by the size of one of the known info headers.
bool IsBmp(ByteSpan first) {
  constexpr std::array<std::uint32_t, 7> infoHeaderSizes{12, 40, 52, 56, 64, 108, 124};
  return StartsWith(first, "BM") && first.size() >= 18 &&
         std::ranges::find(infoHeaderSizes, LittleEndian32(first.subspan(14))) != infoHeaderSizes.end();
}

// bzip2: "BZh", the block size '1'-'9', then a block's or the end's magic.
bool IsBzip2(ByteSpan first) {
  return StartsWith(first, "BZh") && first.size() >= 10 && first[3] >= '1' && first[3] <= '9' &&
         (StartsWith(first.subspan(4), "1AY&SY") || StartsWith(first.subspan(4), "\x17\x72\x45\x38\x50\x90"));
}

// An NES 2.0 header is an iNES header whose byte 7 says so.
bool IsNes20(ByteSpan first) { return StartsWith(first, "NES\x1a") && first.size() > 7 && (first[7] & 0x0C) == 0x08; }

// clang-format off
constexpr OtherKind Kinds[] = {
    {"a PNG image", [](ByteSpan b) { return StartsWith(b, "\x89PNG\r\n\x1a\n"); }},
    {"a JPEG image", [](ByteSpan b) { return StartsWith(b, "\xFF\xD8\xFF"); }},
    {"a GIF image", [](ByteSpan b) { return StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"); }},
    {"a BMP image", IsBmp},
    {"a WebP image", [](ByteSpan b) { return StartsWith(b, "RIFF") && b.size() >= 12 && StartsWith(b.subspan(8), "WEBP"); }},
    {"a 7z archive", [](ByteSpan b) { return StartsWith(b, "7z\xBC\xAF\x27\x1C"); }},
    {"a RAR archive", [](ByteSpan b) { return StartsWith(b, "Rar!\x1a\x07\x00"sv) || StartsWith(b, "Rar!\x1a\x07\x01\x00"sv); }},
    {"xz-compressed data", [](ByteSpan b) { return StartsWith(b, "\xFD" "7zXZ\x00"sv); }},
    {"bzip2-compressed data", IsBzip2},
    {"zstd-compressed data", [](ByteSpan b) { return StartsWith(b, "\x28\xB5\x2F\xFD"); }},
    {"a program or library (ELF)", [](ByteSpan b) { return StartsWith(b, "\x7F" "ELF"); }},
    {"a PDF document", [](ByteSpan b) { return StartsWith(b, "%PDF-"); }},
    {"an NES game image (NES 2.0)", IsNes20},
    {"an NES game image (iNES)", [](ByteSpan b) { return StartsWith(b, "NES\x1a"); }},
    {"an NES game image (UNIF)", [](ByteSpan b) { return StartsWith(b, "UNIF"); }},
    // With fwNES' header, or the disk side itself, which opens with its first block.
    {"a Famicom Disk System image", [](ByteSpan b) { return StartsWith(b, "FDS\x1a") || StartsWith(b, "\x01*NINTENDO-HVC*"); }},
    {"an NES music file (NSF)", [](ByteSpan b) { return StartsWith(b, "NESM\x1a") || StartsWith(b, "NSFE"); }},
};
// clang-format on

const OtherKind* Kind(ByteSpan first) {
  const auto kind = std::ranges::find_if(Kinds, [&](const OtherKind& k) { return k.matches(first); });
  return kind == std::end(Kinds) ? nullptr : kind;
}

bool Claims(ByteSpan first) { return Kind(first) != nullptr; }

// Judged as the claim was, on the first bytes padded as a short file's are.
RamPlace Locate(ByteSpan file) {
  throw Unreadable(Kind(PaddedFirstBytes(file))->description, std::string(NotASavestate));
}

}  // namespace

const Format OtherFileFormat{"a file that is no savestate", {}, {}, Claims, Locate};

}  // namespace savestate
