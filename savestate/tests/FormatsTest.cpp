// Every kind of savestate, loaded, edited and saved: the party is found in the console's
// RAM from $0300 on, every size and checksum around it is written again, and nothing but
// the 45 fields changes. A file that makes no sense, or that cannot be edited safely, is
// refused on load and on save, and left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "ExpectFailure.h"
#include "FormatFixture.h"
#include "savestate/MemorySlotPanels.h"
#include "savestate/Process.h"
#include "savestate/formats/Format.h"

namespace savestate::tests {
namespace {

// Slot 4's person code has no list entry: its panel shows no person, and a save keeps the
// byte as it is, compressed or not.
constexpr Record Party[SlotCount] = {{1, 10, 100, 20, 300},   {2, 20, 200, 40, 0xFFFF},   {3, 30, 0x8234, 60, 900},
                                     {4, 40, 400, 80, 1200},  {0xFF, 50, 500, 100, 1500}, {6, 60, 600, 120, 1800},
                                     {7, 70, 700, 140, 2100}, {8, 80, 800, 160, 2400},    {11, 99, 999, 180, 2700}};
// Each slot differs from Party. Slot 4 keeps its unlisted person code 0xFF but takes the extremes
// 255, 65535, 0 and 7. Slot 1's HP goes from 0xFFFF to 0, and slot 8 is zeroed entirely. A save
// that truncated or wrapped a field would show here.
constexpr Record Edited[SlotCount] = {{2, 11, 101, 21, 301},   {3, 21, 201, 41, 0},      {4, 31, 0x8235, 61, 901},
                                      {5, 41, 401, 81, 1201},  {0xFF, 255, 65535, 0, 7}, {7, 61, 601, 121, 1801},
                                      {8, 71, 701, 141, 2101}, {9, 81, 801, 161, 2401},  {0, 0, 0, 0, 0}};

// Compares what the panels show with the records. Numbers are expected as decimal text, so slot
// 2's HP of 0x8234 must read "33332".
void ExpectShown(const SlotPanels& panels, const Record (&records)[SlotCount]) {
  for (int slot = 0; slot < SlotCount; ++slot) {
    // Puts the slot's name on any failure inside the loop, so a mismatch says which slot it was.
    SCOPED_TRACE(SlotName(slot));
    const Record& record = records[slot];
    // A person code at or past PersonCount, as slot 4's 0xFF is, must leave the person text empty
    // instead of indexing past the list.
    EXPECT_EQ(panels.PersonText(slot), record.person < PersonCount ? PersonList[record.person] : "");
    EXPECT_EQ(panels.Text(slot, TextField::Level), std::to_string(record.level));
    EXPECT_EQ(panels.Text(slot, TextField::HP), std::to_string(record.hp));
    EXPECT_EQ(panels.Text(slot, TextField::Ki), std::to_string(record.ki));
    EXPECT_EQ(panels.Text(slot, TextField::Experience), std::to_string(record.experience));
  }
}

// Empty when the two are equal; otherwise where they first differ.
std::string Difference(const Bytes& actual, const Bytes& expected) {
  // The sizes are compared first because the three-iterator std::mismatch reads `expected` for as
  // long as `actual` runs. A longer `actual` would otherwise read past the end of `expected`.
  if (actual.size() != expected.size())
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size());
  // Only the iterator into `actual` is needed to give the position. With equal sizes it is end()
  // exactly when no byte differs.
  const auto [at, _] = std::mismatch(actual.begin(), actual.end(), expected.begin());
  if (at == actual.end()) return "";
  // For example, two files that first differ at offset 40 give "byte 40 differs".
  return "byte " + std::to_string(at - actual.begin()) + " differs";
}

// The decoded data of `file` with the party of `records` in its RAM.
Bytes WithParty(Decoded decoded, const Record (&records)[SlotCount]) {
  // `decoded` is taken by value, so the caller's copy is untouched. TableInRam is relative to the
  // console RAM, so adding ramOffset places each record inside the decoded bytes.
  for (int slot = 0; slot < SlotCount; ++slot)
    PutRecord(decoded.bytes, slot, records[slot], decoded.ramOffset + TableInRam);
  // Only the record bytes differ from the input, so comparing against this result proves nothing
  // else changed.
  return decoded.bytes;
}

// The inode tells a save that rewrote the file in place from one that replaced it with a new file.
// If stat fails, a failure is recorded and the zeroed status gives 0.
ino_t Inode(const std::string& fileName) {
  // Zero-initialised, so a failed stat returns inode 0 rather than an indeterminate value.
  struct stat status {};
  if (::stat(fileName.c_str(), &status) != 0) ADD_FAILURE() << "cannot stat " << fileName;
  return status.st_ino;
}

// Builds a GoogleTest parameter name, which may hold only letters, digits and underscores. Every
// other character becomes '_', so "RZIP chunk past the end" gives "RZIP_chunk_past_the_end".
std::string TestName(const char* name) {
  std::string text;
  // The cast to unsigned char keeps std::isalnum defined for bytes above 0x7F, which a plain char
  // could pass as negative.
  for (const char* c = name; *c; ++c) text += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return text;
}

// A case's file, in a fresh folder, and panels to load it into.
template <typename Case>
class CaseFile : public ::testing::TestWithParam<Case> {
protected:
  // Declared before `file` on purpose: members are initialised in declaration order, and `file`'s
  // initialiser needs the folder to exist.
  TempFolder folder;
  // `this->` is needed because GetParam belongs to a dependent base class. Each case gets its own
  // file, named as its emulator names it.
  const std::string file = folder.File(this->GetParam().fileName);
  MemorySlotPanels panels;
};

using EveryVariant = CaseFile<Variant>;

// Writes a file of the variant, loads it, enters the edited party and saves. It then checks the
// saved file with the variant's own reader and shows that only the party's bytes changed.
TEST_P(EveryVariant, LoadShowsThePartyInRamAndSaveChangesOnlyItsFields) {
  const Variant& variant = GetParam();
  // The RAM holds the party from $0300 on, and the rest is filled as `variant.ram` asks.
  const Bytes ram = RamWithParty(Party, 7, variant.ram);
  const Bytes original = variant.write(ram);
  // The fixture's reader gives the decoded data and where the RAM lies in it. `before` is the
  // reference for every comparison after the save.
  const Decoded before = variant.read(original);
  const auto ramBegin = before.bytes.begin() + static_cast<std::ptrdiff_t>(before.ramOffset);
  // Stops the case if the fixture itself puts the RAM anywhere other than where its reader says. A
  // later failure could not be blamed on the editor then.
  ASSERT_EQ(Difference(Bytes(ramBegin, ramBegin + RamSize), ram), "");
  WriteFile(file, original);
  // Taken before the save, so an in-place edit can be told from a replacement below.
  const ino_t inode = Inode(file);

  // Load and save go through the same entry points the program uses, on the same panels.
  Process::LoadSavestate(file, panels);
  ExpectShown(panels, Party);
  EnterParty(panels, Edited);
  Process::SaveSavestate(file, panels);

  const Bytes saved = ReadFile(file);
  Decoded after;
  // The reader throws on any broken size, length or checksum, so this alone checks every container
  // field the save wrote again.
  ASSERT_NO_THROW(after = variant.read(saved));  // every container field and checksum holds
  // The RAM must stay at the same place in the decoded data, even when sizes around it moved.
  EXPECT_EQ(after.ramOffset, before.ramOffset);
  // The decoded data after the save must equal the data before, with only the edited party written
  // in.
  EXPECT_EQ(Difference(after.bytes, WithParty(before, Edited)), "");
  // A RAM that compresses packs to another length with another party: the sizes around it move.
  if (variant.compressed && variant.ram == RamContent::Compressible) {
    EXPECT_NE(saved.size(), original.size());
  }
  // For these variants the RAM's offset in the decoded data is also its offset in the file. The
  // original file, with the party written at before.ramOffset, must then equal the saved file byte
  // for byte.
  if (!variant.compressed) {  // edited in place: the same file, only the fields' bytes changed
    // The same inode shows the save wrote into the existing file rather than replacing it.
    EXPECT_EQ(Inode(file), inode);
    EXPECT_EQ(Difference(saved, WithParty({original, before.ramOffset}, Edited)), "");
  }
  // A save must leave the panels' values as entered.
  ExpectShown(panels, Edited);
  MemorySlotPanels reloaded;
  // A fresh load from disk into new panels shows the saved file carries the edited party, not just
  // the panels that wrote it.
  Process::LoadSavestate(file, reloaded);
  ExpectShown(reloaded, Edited);
}

// One case per variant of the fixture, each named by its variant's name.
INSTANTIATE_TEST_SUITE_P(Formats, EveryVariant, ::testing::ValuesIn(Variants().begin(), Variants().end()),
                         [](const auto& info) { return TestName(info.param.name); });

// A RetroArch core whose RAM is packed, and packs again to the same length with the edited
// party (a RAM of noise, which deflate stores): the core is rebuilt inside its block. Not
// among the variants: with another party the length changes and the save is refused
// (RefusedOnSave below), which no variant's save may be.
// clang-format off
const Variant PackedCoreRam[] = {
    {"RetroArch uncompressed, RASTATE, Nestopia core with its RAM packed", "game.state", "a RetroArch savestate", true,
     [](const Bytes& ram) { return Rastate(Nestopia(ram, true)); }, ReadRetroArch},
    {"RetroArch RZIP, RASTATE, Nestopia core with its RAM packed", "game.state", "a RetroArch savestate", true,
     [](const Bytes& ram) { return Rzip(Rastate(Nestopia(ram, true))); }, ReadRetroArch},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(PackedCoreRam, EveryVariant, ::testing::ValuesIn(PackedCoreRam),
                         [](const auto& info) { return TestName(info.param.name); });

// A file that a format claims but that makes no sense, or that is of a kind the editor
// cannot edit safely: load and save refuse it, saying what it is, and change nothing.
struct Refusal {
  // The case's name, which also names the test through TestName.
  const char* name;
  // The file is written under this name, so a format that goes by extension sees it as the
  // emulator would name it.
  const char* fileName;
  // Text the refusal must contain.
  const char* says;  // what the file is
  // Builds the file around the given RAM.
  Bytes (*write)(const Bytes& ram);
  // Text the refusal must also contain. Entries without a reason keep the empty default.
  const char* why = "";  // and, where it matters, why it is refused
};
// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// FCEUX sections with the data bank register in the CPU layout. Most FCEUX cases below start from
// these.
Bytes FcsxSections(const Bytes& ram) { return Sections(ram, {CpuLayout::WithDataBank}, 9); }

// Changes one byte six bytes before the RAM data. The sections then no longer hold the RAM
// sub-chunk the reader looks for, while every length stays as it was.
Bytes WithoutRam(Bytes sections) {
  sections[RamOffset(sections) - 6] = 'N';
  return sections;
}

// The RAM that does not fit the formats: one byte short.
Bytes ShortRam(const Bytes& ram) { return Bytes(ram.begin(), ram.end() - 1); }

// Replaces one character of the first occurrence of `name`, at `at` within it. The file's size and
// lengths stay, so only the name is gone. bytes.at throws if the position falls outside the
// buffer.
void Rename(Bytes& bytes, std::string_view name, std::size_t at, char to) { bytes.at(Find(bytes, name) + at) = to; }

// Shared descriptions of what a refusal says, used by many cases below.
constexpr const char* Fceux = "an FCEUX savestate";
constexpr const char* ZipArchive = "a zip archive";
constexpr const char* Mesen2ResumeFile = "a Mesen 2 resume file";

// The offsets of the local header and of the central directory record of the zip entry `name`.
struct ZipHeaders {
  // `local` is where the local file header starts; `central` is where the central directory record
  // starts.
  std::size_t local, central;
};
// Relies on `name` appearing first in the entry's local header and next in its central record.
// Another entry's data holding the name earlier would throw both offsets off.
ZipHeaders HeadersOf(const Bytes& zip, std::string_view name) {
  // A local header has 30 fixed bytes before its file name, so the header begins 30 bytes before
  // this.
  const std::size_t localName = Find(zip, name);
  // The search restarts one byte after the first hit, so the second occurrence is found. A central
  // record has 46 fixed bytes before its name.
  const std::size_t centralName = localName + 1 + Find(ByteView(zip).subspan(localName + 1), name);
  return {localName - 30, centralName - 46};
}

// A field of the entry's local header, at `local`, and of its central record, at `central`,
// set to `value` in both.
void PutZipField(Bytes& zip, std::size_t local, std::size_t central, std::uint32_t value) {
  // Every use here edits the "Savestate.mss" entry. Writing both headers keeps the local and
  // central copies in agreement.
  const ZipHeaders headers = HeadersOf(zip, "Savestate.mss");
  Put32(zip, headers.local + local, value);
  Put32(zip, headers.central + central, value);
}
// Zip field offsets: the CRC-32 sits at 14 in a local header and 16 in a central record. The
// uncompressed size sits at 22 and 24.
constexpr std::size_t LocalCrc = 14, CentralCrc = 16, LocalSize = 22, CentralSize = 24;

// clang-format off
const Refusal Damages[] = {
    // FCEUX
    {"FCSX stream damaged", "game.fc0", Fceux,
     [](const Bytes& ram) {
       // FCEUX state with its sections deflated; the same builder is used with std::nullopt below
       // for sections stored as is.
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // Flips bits in the middle of the deflated sections so they no longer inflate to what the
       // header says.
       file[file.size() / 2] ^= 0x5A;
       return file;
     }, "compressed data is damaged"},
    {"FCSX stream that gives fewer bytes than the header says", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // Offset 4 holds the uncompressed size. One more than the stream gives means inflation ends
       // a byte early.
       Put32(file, 4, Read32(file, 4) + 1);
       return file;
     }, "compressed data is damaged"},
    {"FCSX stream that gives more bytes than the header says", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // One less than the stream gives means inflation yields a byte more than declared.
       Put32(file, 4, Read32(file, 4) - 1);
       return file;
     }, "compressed data is damaged"},
    {"FCSX stored size beyond the file", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // Offset 12 holds the stored size. Setting it to the whole file's size cannot fit after the
       // header.
       Put32(file, 12, static_cast<std::uint32_t>(file.size()));
       return file;
     }, "runs past the end of the file"},
    {"FCSX stream cut short", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // Drops the last 100 bytes of the deflated stream, so its stored size runs past the end.
       file.resize(file.size() - 100);
       return file;
     }, "runs past the end of the file"},
    {"FCSX huge uncompressed size", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), 9);
       // An uncompressed size near 4 GiB, which must be refused before any buffer of that size is
       // made.
       Put32(file, 4, 0xFFFFFFF0);
       return file;
     }, "more than any savestate"},
    {"FCSX without a RAM sub-chunk, compressed", "game.fc0", Fceux,
     [](const Bytes& ram) { return FcsxState(WithoutRam(FcsxSections(ram)), 9); }, "hold no console RAM"},
    {"FCSX without a RAM sub-chunk, stored as is", "game.fc0", Fceux,
     [](const Bytes& ram) { return FcsxState(WithoutRam(FcsxSections(ram)), std::nullopt); }, "hold no console RAM"},
    {"FCSX RAM sub-chunk of 0x7FF bytes, compressed", "game.fc0", Fceux,
     [](const Bytes& ram) { return FcsxState(FcsxSections(ShortRam(ram)), 9); }},
    {"FCSX RAM sub-chunk of 0x7FF bytes, stored as is", "game.fc0", Fceux,
     [](const Bytes& ram) { return FcsxState(FcsxSections(ShortRam(ram)), std::nullopt); }},
    {"FCSX header cut short", "game.fc0", Fceux,
     [](const Bytes& ram) {
       // Sections stored as is, so the header is the only structure left to cut.
       Bytes file = FcsxState(FcsxSections(ram), std::nullopt);
       // Ten bytes, short of the 16-byte header that the sections follow.
       file.resize(10);
       return file;
     }, "header is cut short"},
    {"FCSX sections cut short", "game.fc0", Fceux,
     [](const Bytes& ram) {
       // Half the file keeps the whole header but cuts the sections it announces.
       Bytes file = FcsxState(FcsxSections(ram), std::nullopt);
       file.resize(file.size() / 2);
       return file;
     }, "sections run past the end of the file"},
    {"FCSX stored as is, a header size that ends before the CPU section", "game.fc0", Fceux,
     [](const Bytes& ram) {
       // Built without a screen section, so the section at 16 is followed directly by the CPU
       // section.
       Bytes file = FcsxState(Sections(ram, {CpuLayout::WithDataBank, false, Screen::None}, 9), std::nullopt);
       // The first section's type byte and 4-byte size (5 bytes) plus its body size read at 17.
       // The header then ends right where the CPU section would begin.
       Put32(file, 4, 5 + Read32(file, 16 + 1));  // the PPU section's type, size and body
       return file;
     }, "hold no console RAM"},
    {"FCSX section larger than the payload", "game.fc0", Fceux,
     [](const Bytes& ram) {
       Bytes file = FcsxState(FcsxSections(ram), std::nullopt);
       // The first section's size at 17 becomes 0x7FFFFFFF, so the sections parse past the payload
       // and never reach the RAM.
       Put32(file, 16 + 1, 0x7FFFFFFF);
       return file;
     }, "hold no console RAM"},
    // RetroArch
    {"RZIP chunk with a wrong checksum", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       // An uncompressed Nestopia core is used so that only the RZIP layer is damaged.
       Bytes file = Rzip(Rastate(Nestopia(ram, false)));
       // The file's last byte ends the last chunk's zlib stream, in its checksum. Flipping one bit
       // makes that checksum fail.
       file.back() ^= 0x01;
       return file;
     }},
    {"RZIP chunk past the end of the file", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       // Chunks of 4096 bytes give several chunks, so the cut below lands in the last one only.
       Bytes file = Rzip(Rastate(FceummCore(ram)), 4096);
       // Ten bytes cut from the last chunk: its stored length now runs past the end of the file.
       file.resize(file.size() - 10);
       return file;
     }},
    {"RZIP total size one more than the chunks hold", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes file = Rzip(Rastate(Nestopia(ram, false)));
       // The low four bytes of the total size at 12, one more than the chunks inflate to.
       Put32(file, 12, Read32(file, 12) + 1);
       return file;
     }},
    {"RZIP total size of 2^40 bytes", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes file = Rzip(Rastate(Nestopia(ram, false)));
       // 0x100 in the upper four bytes at 16 adds 0x100 × 2^32 = 2^40 to the total size. The size
       // must be refused before anything that large is allocated.
       Put32(file, 16, 0x100);
       return file;
     }},
    {"MEM size past the end", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes state = Rastate(Nestopia(ram, false));
       // The MEM block's size follows its four-character tag. 0x100000 runs far past the end of
       // the state.
       Put32(state, Find(state, "MEM ") + 4, 0x100000);
       return state;
     }},
    {"MEM size past the end, RZIP", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes state = Rastate(MesenCore(ram));
       // A size equal to the whole state cannot fit after the tag. The RZIP layer around it is
       // itself intact.
       Put32(state, Find(state, "MEM ") + 4, static_cast<std::uint32_t>(state.size()));
       return Rzip(state);
     }},
    {"RASTATE version 2", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes state = Rastate(Nestopia(ram, false));
       // Byte 7 follows the seven-character "RASTATE" magic and holds the version.
       state[7] = 2;
       return state;
     }, "of a version the editor does not know"},
    {"no MEM block", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes state = Rastate(Nestopia(ram, false));
       // "MEM " becomes "MEX ", so the only block that holds a core is gone while every length
       // stays.
       Rename(state, "MEM ", 2, 'X');
       return state;
     }},
    {"Nestopia core without a RAM chunk", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = Nestopia(ram, false);
       // The tag is four bytes with a trailing NUL, hence the explicit length. "RAM" becomes
       // "RAX".
       Rename(core, {"RAM\0", 4}, 2, 'X');
       return Rastate(core);
     }},
    {"Nestopia core whose tree runs past MEM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = Nestopia(ram, false);
       // The tree's length at 4 grows by 0x100, past the end of the MEM block it lies in.
       Put32(core, 4, Read32(core, 4) + 0x100);
       return Rzip(Rastate(core));
     }},
    {"FCEUmm core with a RAM sub-chunk of 0x7FF bytes", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) { return Rastate(ClassicState(Sections(ShortRam(ram), {CpuLayout::WithDataBank, true, Screen::None}, 3), 9813)); }},
    {"FCEUmm core whose CPU section runs past MEM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = FceummCore(ram);
       // The size at 17 becomes the core's whole size, so that section runs past the end of MEM.
       Put32(core, 17, static_cast<std::uint32_t>(core.size()));
       return Rzip(Rastate(core));
     }},
    {"Mesen core whose memory block runs past MEM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = MesenCore(ram);
       // Sets the 4-byte size that precedes the searched pattern to 0x100000, far past the end of
       // MEM.
       Put32(core, Find(core, {"\x04\x08\0\0\x04\x08\0\0\x00\x08\0\0", 12}) - 4, 0x100000);
       return Rastate(core);
     }},
    {"Mesen core whose memory block is too small for the RAM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = MesenCore(ram);
       // One byte short of 12 + 0x800, the 12 searched bytes and a full RAM.
       Put32(core, Find(core, {"\x04\x08\0\0\x04\x08\0\0\x00\x08\0\0", 12}) - 4, 12 + 0x7FF);
       return Rastate(core);
     }},
    {"Mesen core whose memory block holds a RAM of 0x400 bytes", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = MesenCore(ram);
       // The field eight bytes into the searched pattern becomes 0x400. The block is whole, but
       // its RAM is not 0x800 bytes.
       Put32(core, Find(core, {"\x04\x08\0\0\x04\x08\0\0\x00\x08\0\0", 12}) + 8, 0x400);
       return Rastate(core);
     }, "memory holds no console RAM"},
    {"QuickNES core whose block size runs past MEM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = QuickNesCore(ram);
       // The CTRL block's size follows its tag, and 0x100000 runs past the core.
       Put32(core, Find(core, "CTRL") + 4, 0x100000);
       return Rastate(core);
     }, "blocks run past the end"},
    {"QuickNES core whose LRAM holds 0x7FF bytes", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) { return Rzip(Rastate(QuickNesCore(ShortRam(ram)))); }, "hold no console RAM"},
    {"QuickNES core without LRAM", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = QuickNesCore(ram);
       // "LRAM" becomes "XRAM", so the core's blocks still chain but none holds the RAM.
       Rename(core, "LRAM", 0, 'X');
       return Rastate(core);
     }, "hold no console RAM"},
    {"QuickNES core with two LRAM blocks", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = QuickNesCore(ram);
       // Copies the LRAM block, its 8-byte tag and size and its RAM, in front of itself. The core
       // then holds two LRAM blocks and the reader cannot tell which is the console RAM.
       const std::size_t lram = Find(core, "LRAM");
       core.insert(core.begin() + static_cast<std::ptrdiff_t>(lram), core.begin() + static_cast<std::ptrdiff_t>(lram),
                   core.begin() + static_cast<std::ptrdiff_t>(lram + 8 + ram.size()));
       return Rastate(core);
     }, "hold no console RAM"},
    {"QuickNES core without gend", "game.state", "a RetroArch savestate",
     [](const Bytes& ram) {
       Bytes core = QuickNesCore(ram);
       // Removing the last 8 bytes drops the end block, so the block chain runs off the end.
       core.resize(core.size() - 8);
       return Rastate(core);
     }, "blocks run past the end"},
    {"bare QuickNES state without gend", "game.state", "a QuickNES savestate",
     [](const Bytes& ram) {
       Bytes core = RealQuickNesCore(ram);
       // The same cut on the state the core itself wrote, alone without RASTATE.
       core.resize(core.size() - 8);
       return core;
     }, "blocks run past the end"},
    {"bare QuickNES state whose SPRT size runs past the end", "game.state", "a QuickNES savestate",
     [](const Bytes& ram) {
       Bytes core = RealQuickNesCore(ram);
       // A size of 0xFFFFFFF0 must be refused before the offset past it is computed.
       Put32(core, Find(core, "SPRT") + 4, 0xFFFFFFF0);
       return core;
     }, "blocks run past the end"},
    // Nestopia
    {"NST length past the end", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) {
       Bytes file = Nestopia(ram, false);
       // The length at 4 grows by one, past the end of the file.
       Put32(file, 4, Read32(file, 4) + 1);
       return file;
     }},
    {"CPU chunk longer than the state", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) {
       Bytes file = Nestopia(ram, false);
       // The CPU chunk's length follows its tag. 0x10000 is longer than the whole state.
       Put32(file, Find(file, {"CPU\0", 4}) + 4, 0x10000);
       return file;
     }},
    {"no RAM chunk", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) {
       Bytes file = Nestopia(ram, false);
       // "RAM" becomes "RAX", so the tree holds no RAM chunk.
       Rename(file, {"RAM\0", 4}, 2, 'X');
       return file;
     }},
    {"RAM chunk of 0x7FF bytes", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) { return Nestopia(ShortRam(ram), false); }},
    {"packed RAM with a wrong checksum", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) {
       Bytes file = Nestopia(ram, true);
       // The byte before the chunk that follows belongs to the packed RAM. Flipping it breaks its
       // checksum.
       file[Find(file, {"FRM\0", 4}) - 1] ^= 0x01;
       return file;
     }},
    {"packed RAM of 0x7FF bytes", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) { return Nestopia(ShortRam(ram), true); }},
    {"RAM packed by an unknown method", "game.nst", "a Nestopia savestate",
     [](const Bytes& ram) {
       Bytes file = Nestopia(ram, true);  // a zlib stream that inflates, behind method 2
       // Byte 8 from the tag follows its 4-byte name and 4-byte length, and holds the method.
       file[Find(file, {"RAM\0", 4}) + 8] = 2;
       return file;
     }, "stored in a way the editor does not know"},
    // Mednafen
    {"gzip CRC-32 wrong", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes file = Mednafen(ram, true);
       // A gzip member ends with its CRC-32 and then its 4-byte size, so size - 8 is the CRC's
       // first byte.
       file[file.size() - 8] ^= 0x01;
       return file;
     }},
    {"gzip size wrong", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes file = Mednafen(ram, true);
       // size - 4 is the first byte of the member's uncompressed size.
       file[file.size() - 4] ^= 0x01;
       return file;
     }},
    {"gzip stream cut short", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes file = Mednafen(ram, true);
       // Half the file cuts the deflate stream, and its trailer with it.
       file.resize(file.size() / 2);
       return file;
     }},
    {"gzip magic after the last member, and no member", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes file = Mednafen(ram, true);
       // A 10-byte gzip header followed by 11 bytes that do not inflate. Data after the last
       // member that looks like a member must not be taken as trailing bytes.
       Append(file, std::string_view{"\x1f\x8b\x08\0\0\0\0\0\0\x03not deflate", 21});
       return file;
     }, "compressed data is damaged"},
    {"gzip CRC-32 of the last of three members wrong", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       // Three members, each with its own trailer. Flipping the last trailer's CRC shows that
       // every member is checked, not only the first.
       Bytes file = MednafenMembers(ram, GzipHeader(false), 3, {});
       file[file.size() - 8] ^= 0x01;
       return file;
     }, "checksum does not match"},
    {"gzip second member cut short", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       // Ten bytes cut from the end of the second member, which holds the trailer and some of the
       // stream.
       Bytes file = MednafenMembers(ram, GzipHeader(false), 2, {});
       file.resize(file.size() - 10);
       return file;
     }, "compressed data is damaged"},
    {"gzip header CRC wrong", "game.mc0", "gzip-compressed data",
     [](const Bytes& ram) {
       // The header carries a header CRC, whose last byte is flipped. The refusal names the file
       // only by its gzip wrapping.
       Bytes file = MednafenMembers(ram, GzipHeader(true), 1, {});
       file[GzipHeader(true).size() - 1] ^= 0x01;
       return file;
     }, "compressed data is damaged"},
    {"gzip members that give more than any savestate holds", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes file = Mednafen(ram, true);
       // A further member of MaxDecodedSize zero bytes pushes the total past the cap, however
       // small each member is.
       Append(file, Gzip(Bytes(MaxDecodedSize, 0)));
       return file;
     }, "larger than any savestate"},
    {"total length one more than the state, gzipped", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes state = Mednafen(ram, false);
       // The total length at 20 grows by one, in a state that is then gzipped whole.
       Put32(state, 20, Read32(state, 20) + 1);
       return Gzip(state);
     }},
    {"total length one less than the state", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes state = Mednafen(ram, false);
       // One less than the state, with no gzip, so the raw reader sees the mismatch.
       Put32(state, 20, Read32(state, 20) - 1);
       return state;
     }},
    {"preview larger than the state", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes state = Mednafen(ram, false);
       // The preview's size at 24 becomes 0x10000, larger than the state.
       Put32(state, 24, 0x10000);
       return state;
     }},
    {"CPU section past the end", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes state = Mednafen(ram, false);
       // The CPU section's size lies 32 bytes past its name. 0x10000 runs past the end.
       Put32(state, Find(state, {"CPU\0", 4}) + 32, 0x10000);
       return Gzip(state);
     }},
    {"no RAM variable", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) {
       Bytes state = Mednafen(ram, false);
       // The name is stored after its length byte 3. The character at 3 turns "RAM" into "RAX".
       Rename(state, "\x03RAM", 3, 'X');
       return Gzip(state);
     }},
    {"RAM variable of 0x7FF bytes", "game.mc0", "a Mednafen savestate",
     [](const Bytes& ram) { return Mednafen(ShortRam(ram), false); }},
    // Mesen 0.9
    {"screenshot length past the end", "game_1.mst", "a Mesen savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen(ram);
       // The screenshot's length at 54 becomes 0x100000, past the end, so the blocks after it
       // cannot be found.
       Put32(file, 54, 0x100000);
       return file;
     }, "blocks run past the end"},
    {"memory block past the end, with a screenshot", "game_1.mst", "a Mesen savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen(ram);
       // The same damage as in the core case, here behind the screenshot of the emulator's own
       // file.
       Put32(file, Find(file, {"\x04\x08\0\0\x04\x08\0\0\x00\x08\0\0", 12}) - 4, 0x100000);
       return file;
     }, "blocks run past the end"},
    {"memory block whose RAM is 0x7FF bytes", "game_1.mst", "a Mesen savestate",
     [](const Bytes& ram) { return Mesen(ShortRam(ram)); }, "memory holds no console RAM"},
    {"core state alone cut short", "game.state", "a Mesen savestate",
     [](const Bytes& ram) {
       Bytes file = MesenCore(ram);
       // Cut 0x100 bytes into the memory block, so it runs past the end.
       file.resize(Find(file, {"\x04\x08\0\0\x04\x08\0\0\x00\x08\0\0", 12}) + 0x100);
       return file;
     }, "blocks run past the end"},
    // puNES
    {"puNES data size past the end", "game.p00", "a puNES savestate",
     [](const Bytes& ram) {
       Bytes file = Punes(ram, 102);
       // The data size at 8 becomes the whole file's size, which cannot fit after the header.
       Put32(file, 8, static_cast<std::uint32_t>(file.size()));
       return file;
     }, "data size runs past the end"},
    {"puNES data size one short of the screenshot", "game.p00", "a puNES savestate",
     [](const Bytes& ram) {
       Bytes file = Punes(ram, 102);
       // One short, so the data ends a byte before the screenshot that should follow it.
       Put32(file, 8, Read32(file, 8) - 1);
       return file;
     }, "does not lead to its screenshot"},
    {"puNES without a RAM record", "game.p00", "a puNES savestate",
     [](const Bytes& ram) {
       Bytes file = Punes(ram, 102);
       // The record's first byte becomes 2, so this record is no longer the first memory record
       // and no RAM is found.
       file[Find(file, {"\x01\0\0\0\0\x08\0\0\0\0\0\0", 12})] = 2;
       return file;
     }, "hold no console RAM"},
    {"puNES RAM record of 0x7FF bytes", "game.p00", "a puNES savestate",
     [](const Bytes& ram) { return Punes(ShortRam(ram), 102); }, "hold no console RAM"},
    // Mesen 2
    {"records with a wrong checksum", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       // Compressed records, so the last byte of the file lies in the zlib stream.
       Bytes file = Mesen2(ram, true);
       // Flipping it breaks the stream's checksum.
       file.back() ^= 0x01;
       return file;
     }},
    {"raw size one more than the records", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen2(ram, true);
       // The raw size lies 8 bytes before the stream and the packed size 4 bytes before.
       const std::size_t packed = Find(file, {"\x78\x01", 2});  // the stream at level 1
       // The raw size becomes one more than the records inflate to.
       Put32(file, packed - 8, Read32(file, packed - 8) + 1);
       return file;
     }},
    {"packed size past the end", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen2(ram, true);
       const std::size_t packed = Find(file, {"\x78\x01", 2});
       // One more than the stream's length runs past the end of the file.
       Put32(file, packed - 4, Read32(file, packed - 4) + 1);
       return file;
     }},
    {"format version 5", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen2(ram, true);
       // The format version at 7 becomes 5.
       Put32(file, 7, 5);
       return file;
     }, "of a format version the editor does not know"},
    {"no RAM record", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen2(ram, false);
       // Character 14 is the first after "memoryManager.", so the record's key no longer names the
       // RAM.
       Rename(file, "memoryManager.internalRam", 14, 'X');
       return file;
     }},
    {"RAM record of 0x7FF bytes", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) { return Mesen2(ShortRam(ram), true); }},
    {"raw records cut short", "game_1.mss", "a Mesen 2 savestate",
     [](const Bytes& ram) {
       Bytes file = Mesen2(ram, false);
       // One byte cut from the uncompressed records.
       file.resize(file.size() - 1);
       return file;
     }},
    // Mesen 2 resume files
    {"zip entry whose CRC-32 is wrong", "game.rgd", Mesen2ResumeFile,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       // Changed in both headers, which still agree with each other but not with the entry's data.
       // The refusal names the resume file and its CRC-32.
       PutZipField(file, LocalCrc, CentralCrc, Read32(file, HeadersOf(file, "Savestate.mss").local + LocalCrc) ^ 1);
       return file;
     }, "CRC-32"},
    {"zip central directory that disagrees with the local header", "game.rgd", ZipArchive,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       const std::size_t crc = HeadersOf(file, "Savestate.mss").central + CentralCrc;
       // Only the central record's CRC changes. Its disagreement with the local header makes the
       // archive fail before the savestate is reached.
       Put32(file, crc, Read32(file, crc) ^ 1);
       return file;
     }, "disagrees with the local header"},
    {"zip central record that points past its local header", "game.rgd", ZipArchive,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       // Offset 42 in a central record holds the local header's offset. One more points inside
       // that header.
       const std::size_t offset = HeadersOf(file, "Savestate.mss").central + 42;
       Put32(file, offset, Read32(file, offset) + 1);
       return file;
     }},
    {"zip without Savestate.mss", "game.rgd", ZipArchive,
     [](const Bytes& ram) { return Zip({{"Screenshot.png", RandomBytes(600, 95)}, {"Savestate.mst", Mesen2(ram, true)}}); },
     "a zip archive, not a savestate"},
    {"zip cut short", "game.rgd", ZipArchive,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       // Thirty bytes cut from the end remove the end-of-central-directory record, which needs at
       // least 22.
       file.resize(file.size() - 30);
       return file;
     }, "end of central directory is missing"},
    {"zip entry packed by an unknown method", "game.rgd", Mesen2ResumeFile,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       const ZipHeaders headers = HeadersOf(file, "Savestate.mss");
       // The method is at 8 in the local header and at 10 in the central record. Both are set so
       // the headers still agree.
       file[headers.local + 8] = 12;
       file[headers.central + 10] = 12;
       return file;
     }, "method"},
    {"zip entry larger than any savestate", "game.rgd", Mesen2ResumeFile,
     [](const Bytes& ram) {
       Bytes file = Mesen2Resume(Mesen2(ram, true));
       // One byte past the cap in both headers must be refused from the sizes alone.
       PutZipField(file, LocalSize, CentralSize, static_cast<std::uint32_t>(MaxDecodedSize + 1));
       return file;
     }, "more than any savestate holds"},
    // Its sizes within the bounds, its data inflating past them: never inflated past its size.
    {"zip bomb", "game.rgd", Mesen2ResumeFile,
     [](const Bytes&) {
       // MaxDecodedSize + 1 zero bytes, deflated at level 1, are declared as 0x10000. Reading must
       // stop at the declared size, so the extra output shows as damage.
       Bytes file = Zip({{"Savestate.mss", Bytes(MaxDecodedSize + 1, 0), 1}});
       PutZipField(file, LocalSize, CentralSize, 0x10000);
       return file;
     }, "damaged"},
    {"resume file whose savestate holds no RAM record", "game.rgd", Mesen2ResumeFile,
     [](const Bytes& ram) {
       // The resume file itself is whole, but the savestate inside it has no RAM record.
       Bytes state = Mesen2(ram, false);
       Rename(state, "memoryManager.internalRam", 14, 'X');
       return Mesen2Resume(state);
     }, "hold no console RAM"},
};
// clang-format on

using Refused = CaseFile<Refusal>;

TEST_P(Refused, ByLoadAndSaveWithTheFileLeftAlone) {
  const Refusal& refusal = GetParam();
  // Default RAM content, built with the same party as the edit cases.
  const Bytes original = refusal.write(RamWithParty(Party, 9));
  WriteFile(file, original);
  // Values entered before the commands must still be there after each refusal.
  panels.SelectPerson(0, 4);
  panels.SetText(0, TextField::Level, "12");
  // Both commands run on the same file and panels, so a save must not be allowed by a load that
  // failed.
  for (const auto& command : {Process::LoadSavestate, Process::SaveSavestate}) {
    // Each command runs twice, once for each text the refusal must contain.
    EXPECT_TRUE(FailsWithFileAccess([&] { command(file, panels); }, file, refusal.says));
    EXPECT_TRUE(FailsWithFileAccess([&] { command(file, panels); }, file, refusal.why));
    EXPECT_EQ(panels.PersonText(0), PersonList[4]);
    EXPECT_EQ(panels.Text(0, TextField::Level), "12");
    // The file must be unchanged after each command, not only at the end.
    EXPECT_EQ(Difference(ReadFile(file), original), "");
  }
}

// One case per damaged file, each named by its name.
INSTANTIATE_TEST_SUITE_P(Damaged, Refused, ::testing::ValuesIn(Damages),
                         [](const auto& info) { return TestName(info.param.name); });

// Turns each refused kind into a Refusal with no reason, so the same test checks it.
std::vector<Refusal> KindsRefused() {
  std::vector<Refusal> refusals;
  for (const RefusedKind& kind : RefusedKinds()) refusals.push_back({kind.name, kind.fileName, kind.says, kind.write});
  return refusals;
}

// The refused kinds from the fixture, named like the damaged files.
INSTANTIATE_TEST_SUITE_P(NotEditable, Refused, ::testing::ValuesIn(KindsRefused()),
                         [](const auto& info) { return TestName(info.param.name); });

// A file that loads, but whose save would write what the emulator refuses: a RetroArch core
// whose state would change its size (a packed RAM that packs to another length). The save
// is refused, saying why, and leaves the file and the values in the panels as they were.
// clang-format off
const Refusal SaveRefusals[] = {
    {"RetroArch uncompressed, RASTATE, Nestopia core whose packed RAM changes length", "game.state",
     "a RetroArch savestate", [](const Bytes& ram) { return Rastate(Nestopia(ram, true)); },
     "core state would change its size"},
    {"RetroArch RZIP, RASTATE, Nestopia core whose packed RAM changes length", "game.state",
     "a RetroArch savestate", [](const Bytes& ram) { return Rzip(Rastate(Nestopia(ram, true))); },
     "core state would change its size"},
};
// clang-format on

class RefusedOnSave : public CaseFile<Refusal> {};

// The load must succeed and show the party; only the save that follows is refused.
TEST_P(RefusedOnSave, AfterALoadThatShowsTheParty) {
  const Refusal& refusal = GetParam();
  // A compressible RAM, so the packed RAM packs to another length once the party is edited.
  const Bytes original = refusal.write(RamWithParty(Party, 9, RamContent::Compressible));
  WriteFile(file, original);
  Process::LoadSavestate(file, panels);
  ExpectShown(panels, Party);
  EnterParty(panels, Edited);
  // Each save runs twice, once for each text the refusal must contain.
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, refusal.says));
  EXPECT_TRUE(FailsWithFileAccess([&] { Process::SaveSavestate(file, panels); }, file, refusal.why));
  // A refused save must keep the entered values in the panels rather than reload the file's.
  ExpectShown(panels, Edited);
  // The file must still be the one written before the load.
  EXPECT_EQ(Difference(ReadFile(file), original), "");
}

// One case per core whose state would change size on save.
INSTANTIATE_TEST_SUITE_P(CoreSizeChanges, RefusedOnSave, ::testing::ValuesIn(SaveRefusals),
                         [](const auto& info) { return TestName(info.param.name); });

}  // namespace
}  // namespace savestate::tests
