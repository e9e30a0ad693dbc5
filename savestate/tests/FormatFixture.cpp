/*
 * Holds the tables of file variants and refused kinds that Variants and RefusedKinds hand out as
 * spans. A variant pairs a label, a file name, a text naming its kind, a flag, a function that
 * turns a RAM image into a file and the reader for that format; some also add the RamContent their
 * RAM is built with. A refused kind pairs a label, a file name, a text and a builder. Builders
 * compose shared wrappers, such as a container around a core state, so one RAM image passes
 * through each layer in turn. Different entries often wrap the same core in different containers,
 * or the same container with different settings.
 */
#include "FormatFixture.h"

#include <algorithm>

namespace savestate::tests {
namespace {

using namespace std::string_view_literals;

// Texts naming a kind, each shared by every entry of one format so that it is spelled once.
constexpr const char* Fceux = "an FCEUX savestate";
constexpr const char* RetroArch = "a RetroArch savestate";
constexpr const char* NestopiaState = "a Nestopia savestate";
constexpr const char* MednafenState = "a Mednafen savestate";
constexpr const char* MesenState = "a Mesen savestate";
constexpr const char* Mesen2State = "a Mesen 2 savestate";
constexpr const char* Mesen2ResumeFile = "a Mesen 2 resume file";

// Without the screen buffer, but for one variant, so that the fuzz seeds stay small.
Bytes Fcsx(const Bytes& ram, const StateShape& shape, std::optional<int> level) {
  // The fixed seed 11 makes the CPU, PPU and screen bytes the same on every call with the same RAM
  // and shape, so only the RAM differs between builds.
  return FcsxState(Sections(ram, shape, 11), level);
}

// A file of another kind: the least of its signature that the editor knows it by, then the
// RAM, so that a save at the fixed place would land inside the file.
Bytes Signed(std::string_view signature, const Bytes& ram) {
  // The signature is taken as a string_view, so a literal holding NUL bytes keeps them only when
  // it carries the sv suffix; a plain literal converts only up to its first NUL. The RAM follows
  // the signature directly, with nothing between them.
  Bytes file;
  Append(file, signature);
  Append(file, ram);
  return file;
}

// clang-format off
const Variant AllVariants[] = {
    {"classic FCS", "game.fc0", "an FCE Ultra savestate", false,
     [](const Bytes& ram) { return ClassicState(Sections(ram, {.screen = Screen::None}, 11)); }, ReadFceux},
    {"FCSX stored as is", "game.fc1", Fceux, false,
     [](const Bytes& ram) { return Fcsx(ram, {.screen = Screen::None}, std::nullopt); }, ReadFceux},
    {"FCSX stored as is, with the data bank register", "game.fc2", Fceux, false,
     [](const Bytes& ram) { return Fcsx(ram, {CpuLayout::WithDataBank, true, Screen::None}, std::nullopt); }, ReadFceux},
    {"FCSX stored as is, CPU section second", "game.fc3", Fceux, false,
     [](const Bytes& ram) { return Fcsx(ram, {CpuLayout::WithDataBank, false, Screen::None}, std::nullopt); }, ReadFceux},
    {"FCSX compressed at level 1, a RAM that compresses", "game.fc4", Fceux, true,
     [](const Bytes& ram) { return Fcsx(ram, {.screen = Screen::None}, 1); }, ReadFceux, RamContent::Compressible},
    {"FCSX compressed at level 9, with the data bank register and a screen buffer", "game.fc5", Fceux, true,
     [](const Bytes& ram) { return Fcsx(ram, {CpuLayout::WithDataBank}, 9); }, ReadFceux},
    {"FCSX compressed at level 9, CPU section second", "game.fc6", Fceux, true,
     [](const Bytes& ram) { return Fcsx(ram, {CpuLayout::Classic, false, Screen::None}, 9); }, ReadFceux},
    {"FCSX compressed, a screen buffer of noise that deflate makes larger", "game.fc7", Fceux, true,
     [](const Bytes& ram) { return Fcsx(ram, {.screen = Screen::Noise}, 9); }, ReadFceux},
    {"RetroArch RZIP, RASTATE, Nestopia core", "game.state", RetroArch, true,
     [](const Bytes& ram) { return Rzip(Rastate(Nestopia(ram, false))); }, ReadRetroArch},
    {"RetroArch RZIP in 1 KiB chunks, RASTATE, FCEUmm core, a RAM that compresses", "game.state1", RetroArch, true,
     [](const Bytes& ram) { return Rzip(Rastate(FceummCore(ram)), 1024); }, ReadRetroArch, RamContent::Compressible},
    {"RetroArch RZIP, RASTATE, Mesen core", "game.state2", RetroArch, true,
     [](const Bytes& ram) { return Rzip(Rastate(MesenCore(ram))); }, ReadRetroArch},
    {"RetroArch RZIP, bare FCEUmm core", "game.state3", RetroArch, true,
     [](const Bytes& ram) { return Rzip(FceummCore(ram)); }, ReadRetroArch},
    {"RetroArch RZIP, RASTATE, Nestopia core, 12 bytes after the last chunk", "game.state7", RetroArch, true,
     [](const Bytes& ram) {
       // The 12 random bytes from seed 82 come after the whole compressed container, outside every
       // chunk it holds.
       Bytes file = Rzip(Rastate(Nestopia(ram, false)));
       Append(file, RandomBytes(12, 82));
       return file;
     }, ReadRetroArch},
    {"RetroArch uncompressed, RASTATE, Nestopia core with 8 bytes after its tree", "game.state.auto", RetroArch, false,
     [](const Bytes& ram) {
       // The 8 random bytes from seed 81 are added to the core state before the outer container
       // wraps it, so they lie inside the container, after the core's own data.
       Bytes core = Nestopia(ram, false);
       Append(core, RandomBytes(8, 81));
       return Rastate(core);
     }, ReadRetroArch},
    {"RetroArch uncompressed, RASTATE, FCEUmm core", "game.state4", RetroArch, false,
     [](const Bytes& ram) { return Rastate(FceummCore(ram)); }, ReadRetroArch},
    {"RetroArch uncompressed, RASTATE, Mesen core", "game.state5", RetroArch, false,
     [](const Bytes& ram) { return Rastate(MesenCore(ram)); }, ReadRetroArch},
    {"RetroArch RZIP, RASTATE, QuickNES core as the core wrote it", "quicknes.state", RetroArch, true,
     [](const Bytes& ram) { return Rzip(Rastate(RealQuickNesCore(ram))); }, ReadRetroArch},
    {"RetroArch uncompressed, RASTATE, QuickNES core", "quicknes.state1", RetroArch, false,
     [](const Bytes& ram) { return Rastate(QuickNesCore(ram)); }, ReadRetroArch},
    {"RetroArch RZIP, bare QuickNES core", "quicknes.state2", RetroArch, true,
     [](const Bytes& ram) { return Rzip(QuickNesCore(ram)); }, ReadRetroArch},
    {"RetroArch uncompressed, bare QuickNES core as the core wrote it", "quicknes.state3", "a QuickNES savestate", false,
     RealQuickNesCore, ReadQuickNes},
    {"Nestopia, RAM raw", "game_0.nst", NestopiaState, false,
     [](const Bytes& ram) { return Nestopia(ram, false); }, ReadNestopia},
    {"Nestopia, RAM packed", "game.ns1", NestopiaState, true,
     [](const Bytes& ram) { return Nestopia(ram, true); }, ReadNestopia},
    {"Nestopia, RAM packed, a RAM that compresses", "game.ns2", NestopiaState, true,
     [](const Bytes& ram) { return Nestopia(ram, true); }, ReadNestopia, RamContent::Compressible},
    {"Mednafen gzipped", "game.0123456789abcdef0123456789abcdef.mc0", MednafenState, true,
     [](const Bytes& ram) { return Mednafen(ram, true); }, ReadMednafen},
    {"Mednafen gzipped in three members, the first shorter than the magic, zeros after the last",
     "game.0123456789abcdef0123456789abcdef.mc2", MednafenState, true,
     [](const Bytes& ram) { return MednafenMembers(ram, GzipHeader(false), 3, Bytes(64, 0)); }, ReadMednafen},
    {"Mednafen gzipped with a time, extra field, name, comment and header CRC, bytes of another kind after",
     "game.0123456789abcdef0123456789abcdef.mc3", MednafenState, true,
     [](const Bytes& ram) { return MednafenMembers(ram, GzipHeader(true), 1, GzipTrailingBytes()); }, ReadMednafen},
    {"Mednafen uncompressed", "game.0123456789abcdef0123456789abcdef.mc1", MednafenState, false,
     [](const Bytes& ram) { return Mednafen(ram, false); }, ReadMednafen},
    {"Mednafen uncompressed, the older magic MEDNAFENSVESTATE", "game.0123456789abcdef0123456789abcdef.mc4",
     MednafenState, false,
     [](const Bytes& ram) {
       // copy_n overwrites the first 16 bytes with the older magic and leaves the rest unchanged;
       // the 16 characters exclude the literal's NUL.
       Bytes state = Mednafen(ram, false);
       std::copy_n("MEDNAFENSVESTATE", 16, state.begin());
       return state;
     }, ReadMednafen},
    {"Mednafen gzipped, variables stored big-endian", "game.0123456789abcdef0123456789abcdef.mc5", MednafenState,
     true,
     [](const Bytes& ram) {
       // The flag is set on the uncompressed state and only then gzipped, so a reader sees it only
       // after inflating.
       Bytes state = Mednafen(ram, false);
       Put32(state, 20, Read32(state, 20) | 0x80000000);  // bit 31 of the total length
       return Gzip(state);
     }, ReadMednafen},
    {"Mesen 0.9, with its screenshot", "game_1.mst", MesenState, false, Mesen, ReadMesen},
    {"Mesen 0.9 core state alone, as RetroArch wrote it before RASTATE", "game.state", MesenState, false, MesenCore,
     ReadMesen},
    {"Mesen 0.9 core state alone, its ROM name beginning like a zlib header", "game.state", MesenState, false,
     MesenCoreNamedLikeZlib, ReadMesen},
    {"Mesen 2, records deflated", "game_1.mss", Mesen2State, true,
     [](const Bytes& ram) { return Mesen2(ram, true); }, ReadMesen2},
    {"Mesen 2, records deflated, a RAM that compresses", "game_3.mss", Mesen2State, true,
     [](const Bytes& ram) { return Mesen2(ram, true); }, ReadMesen2, RamContent::Compressible},
    {"Mesen 2, records raw", "game_2.mss", Mesen2State, false,
     [](const Bytes& ram) { return Mesen2(ram, false); }, ReadMesen2},
    {"Mesen 2 resume file, as Mesen 2 writes it", "Orvo III (U).rgd", Mesen2ResumeFile, true,
     [](const Bytes& ram) { return Mesen2Resume(Mesen2(ram, true)); }, ReadMesen2Resume},
    {"Mesen 2 resume file, its entries stored, the records raw, with a comment", "game.rgd", Mesen2ResumeFile, true,
     [](const Bytes& ram) { return Mesen2Resume(Mesen2(ram, false), false, "resumed"); }, ReadMesen2Resume},
    {"puNES, version 102", "game.p00", "a puNES savestate", false, [](const Bytes& ram) { return Punes(ram, 102); },
     ReadPunes},
    {"puNES, version 100", "game.p0B", "a puNES savestate", false, [](const Bytes& ram) { return Punes(ram, 100); },
     ReadPunes},
};

// Several signatures hold NUL bytes and so carry the sv suffix, which keeps them whole. Others are
// split into two literals, as in "\xFD" "7zXZ" and "\x7F" "ELF": a hex escape takes every hex
// digit that follows, so written together the 7, or the E and F, would join the escape. The gzip
// and zlib entries wrap the bare RAM, so the stream inflates to nothing of a known format. The two
// container entries with an unknown core wrap the bare RAM as their core, and the empty zip
// archive is built with no entries at all.
const RefusedKind AllRefusedKinds[] = {
    {"ares", "game.bs1", "an ares savestate", Ares},
    {"gzip of no known format", "game.mc2", "gzip", [](const Bytes& ram) { return Gzip(ram); }},
    {"zlib data of no known format", "game.sav", "zlib", [](const Bytes& ram) { return ZlibStream(ram, 6); }},
    {"zlib data at level 1", "game.sav", "zlib", [](const Bytes& ram) { return ZlibStream(ram, 1); }},
    {"RetroArch, an unknown core", "game.state6", RetroArch,
     [](const Bytes& ram) { return Rastate(ram); }},
    {"RetroArch RZIP, an unknown core", "game.state8", RetroArch,
     [](const Bytes& ram) { return Rzip(Rastate(ram)); }},
    // Files of other kinds that players keep beside their savestates.
    {"PNG image", "game.state.png", "it is a PNG image, not a savestate",
     [](const Bytes& ram) { return Signed("\x89PNG\r\n\x1a\n", ram); }},
    {"JPEG image", "cover.jpg", "it is a JPEG image, not a savestate",
     [](const Bytes& ram) { return Signed("\xFF\xD8\xFF", ram); }},
    {"GIF image", "cover.gif", "it is a GIF image, not a savestate",
     [](const Bytes& ram) { return Signed("GIF89a", ram); }},
    {"BMP image", "screen.bmp", "it is a BMP image, not a savestate",
     [](const Bytes& ram) { return Signed("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0"sv, ram); }},
    {"WebP image", "cover.webp", "it is a WebP image, not a savestate",
     [](const Bytes& ram) { return Signed("RIFF\0\0\0\0WEBP"sv, ram); }},
    {"zip archive", "game.zip", "it is a zip archive, not a savestate",
     [](const Bytes& ram) { return Zip({{"Orvo III (U).nes", ram}}); }},
    {"empty zip archive", "empty.zip", "it is a zip archive, not a savestate",
     [](const Bytes&) { return Zip({}); }},
    {"7z archive", "games.7z", "it is a 7z archive, not a savestate",
     [](const Bytes& ram) { return Signed("7z\xBC\xAF\x27\x1C", ram); }},
    {"RAR archive", "games.rar", "it is a RAR archive, not a savestate",
     [](const Bytes& ram) { return Signed("Rar!\x1a\x07\x00"sv, ram); }},
    {"RAR 5 archive", "games.part1.rar", "it is a RAR archive, not a savestate",
     [](const Bytes& ram) { return Signed("Rar!\x1a\x07\x01\x00"sv, ram); }},
    {"xz data", "game.state.xz", "it is xz-compressed data, not a savestate",
     [](const Bytes& ram) { return Signed("\xFD" "7zXZ\x00"sv, ram); }},
    {"bzip2 data", "game.state.bz2", "it is bzip2-compressed data, not a savestate",
     [](const Bytes& ram) { return Signed("BZh91AY&SY", ram); }},
    {"zstd data", "game.state.zst", "it is zstd-compressed data, not a savestate",
     [](const Bytes& ram) { return Signed("\x28\xB5\x2F\xFD", ram); }},
    {"ELF program", "fceux", "it is a program or library (ELF), not a savestate",
     [](const Bytes& ram) { return Signed("\x7F" "ELF", ram); }},
    {"PDF document", "manual.pdf", "it is a PDF document, not a savestate",
     [](const Bytes& ram) { return Signed("%PDF-", ram); }},
    {"iNES game image", "orvo3.nes", "it is an NES game image (iNES), not a savestate",
     [](const Bytes& ram) { return Signed("NES\x1a", ram); }},
    {"NES 2.0 game image", "orvo3.nes", "it is an NES game image (NES 2.0), not a savestate",
     [](const Bytes& ram) { return Signed("NES\x1a\x02\x01\x00\x08"sv, ram); }},
    {"UNIF game image", "orvo3.unf", "it is an NES game image (UNIF), not a savestate",
     [](const Bytes& ram) { return Signed("UNIF", ram); }},
    {"FDS image with the fwNES header", "orvo3.fds", "it is a Famicom Disk System image, not a savestate",
     [](const Bytes& ram) { return Signed("FDS\x1a", ram); }},
    {"FDS disk side without a header", "orvo3.fds", "it is a Famicom Disk System image, not a savestate",
     [](const Bytes& ram) { return Signed("\x01*NINTENDO-HVC*", ram); }},
    {"NSF music", "orvo3.nsf", "it is an NES music file (NSF), not a savestate",
     [](const Bytes& ram) { return Signed("NESM\x1a", ram); }},
    {"NSFe music", "orvo3.nsfe", "it is an NES music file (NSF), not a savestate",
     [](const Bytes& ram) { return Signed("NSFE", ram); }},
};
// clang-format on

}  // namespace

// Builds a 21-byte head, then a name field, 596 random bytes from seed 91, the RAM and 0x1000
// random bytes from seed 92. This puts the RAM at 21 + 512 + 596 = 1129.
Bytes Ares(const Bytes& ram) {
  Bytes file;
  Append(file, "BST1");
  file.push_back(1);
  Append(file, "125");
  // Adds 13 zeros after the 3 characters, so the field is 16 bytes and the head ends at 4 + 1 + 16
  // = 21.
  file.resize(file.size() + 16 - 3, 0);
  Append(file, "Orvo III");
  // Pads the name with zeros to 533 bytes: the 21-byte head plus a 512-byte name field.
  file.resize(21 + 512, 0);
  Append(file, RandomBytes(596, 91));
  Append(file, ram);
  Append(file, RandomBytes(0x1000, 92));
  return file;
}

// The array converts to a span over all its entries, so adding an entry to the table needs no
// change here.
std::span<const Variant> Variants() { return AllVariants; }

// Likewise a span over every refused kind.
std::span<const RefusedKind> RefusedKinds() { return AllRefusedKinds; }

}  // namespace savestate::tests
