/*
 * Builds every file the savestate benchmarks read and write, inside a temporary folder that lives
 * as long as the BenchFiles object. PartyBytes computes the party table once, and each file holds
 * those same bytes. The plain files get them at the table's offset. Each compressed file gets them
 * inside random RAM that is then wrapped by a test fixture. AddCompressed finds the bytes again by
 * decoding through every RawCodec layer, and it records their place as tableOffset. The worst file
 * repeats one-byte RZIP chunks until the largest savestate size is reached.
 */
#include "BenchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "FormatFixture.h"
#include "RawBaseline.h"
#include "savestate/formats/Format.h"

namespace bench {
namespace {

using namespace savestate;

// Throws std::system_error carrying errno and `what` when `ok` is false, so a setup step that
// fails stops the construction instead of leaving a partial file.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

Table MakeParty() {
  tests::Bytes file;
  for (int slot = 0; slot < SlotCount; ++slot) {
    // Gives each slot distinct words: slot 0 gets 302, 304 and 306, and slot 2 gets 902, 904 and
    // 906. The person byte is slot + 1 and the level is 20 + slot.
    const auto word = [slot](int n) { return static_cast<std::uint16_t>(300 * (slot + 1) + n); };
    tests::PutRecord(
        file, slot,
        {static_cast<std::uint8_t>(slot + 1), static_cast<std::uint8_t>(20 + slot), word(2), word(4), word(6)});
  }
  Table table;
  // Copies only the table's span out of the record file, which relies on PutRecord laying records
  // at the same offsets that Offset gives for table positions.
  std::copy_n(file.begin() + Offset(TableFirstPosition), table.size(), table.begin());
  return table;
}

// A file of `size` bytes, all zero but the party table; ftruncate keeps it sparse.
void WriteSavestate(const std::string& path, off_t size) {
  // O_TRUNC makes a second run start from an empty file rather than keep old bytes past `size`.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(descriptor >= 0, "create " + path);
  // The file is sized before the table is written, so the pwrite lands inside a file that already
  // has its full length.
  Check(::ftruncate(descriptor, size) == 0, "size " + path);
  const Table& party = PartyBytes();
  Check(::pwrite(descriptor, party.data(), party.size(), Offset(TableFirstPosition)) ==
            static_cast<ssize_t>(party.size()),
        "write " + path);
  Check(::close(descriptor) == 0, "close " + path);
}

// RZIP in one-byte chunks around `data`, and then around random bytes after it for as long
// as the file stays within the largest size a savestate may have.
Bytes RzipOfOneByteChunks(const Bytes& data) {
  // Builds one ready zlib stream for each of the 256 byte values, so each chunk is only an append
  // and not one deflate per byte.
  std::array<tests::Bytes, 256> streams;
  for (std::size_t byte = 0; byte < streams.size(); ++byte) {
    const std::uint8_t value = static_cast<std::uint8_t>(byte);
    streams[byte] = tests::ZlibStream(std::span(&value, 1), 6);
  }
  // Each chunk costs its 4-byte length plus a zlib stream with a 2-byte header and a 4-byte
  // checksum, which is more than 8 file bytes per data byte. The loop therefore stops before it
  // reads past this filler; filler.at would throw if it did.
  const tests::Bytes filler = tests::RandomBytes(savestate::MaxFileSize / 8, 2);
  Bytes file;
  // The layout is the 8-byte magic, a chunk size of 1 at byte 8 and the 64-bit total at byte 12.
  // These are the places DecodeRzip reads.
  tests::Append(file, std::string_view{"#RZIPv\x01#", 8});
  tests::Append32(file, 1);
  tests::Append64(file, 0);  // the total, set below
  std::size_t total = 0;
  for (;; ++total) {
    const std::uint8_t byte = total < data.size() ? data[total] : filler.at(total - data.size());
    // Stops before a chunk would carry the file past MaxFileSize, so the file ends on a whole
    // chunk.
    if (file.size() + 4 + streams[byte].size() > savestate::MaxFileSize) break;
    tests::Append32(file, static_cast<std::uint32_t>(streams[byte].size()));
    tests::Append(file, streams[byte]);
  }
  // Only the low 32 bits of the total are set, and the high word stays 0; DecodeRzip reads only
  // those 32 bits too.
  tests::Put32(file, 12, static_cast<std::uint32_t>(total));
  return file;
}

}  // namespace

const Table& PartyBytes() {
  // A function-local static, built on the first call and shared by every file and both raw
  // baselines.
  static const Table party = MakeParty();
  return party;
}

// folder_ is declared before small_ and sparse_, so it already exists when their paths are made
// here.
BenchFiles::BenchFiles()
    : small_{"2 KiB", folder_.File("small.fc0")}, sparse_{"1 GiB sparse", folder_.File("sparse.fc0")} {
  WriteSavestate(small_.path, 2 * 1024);
  WriteSavestate(sparse_.path, off_t{1} << 30);
  // Random RAM from seed 1 with the party copied in at TableInRam, so that every compressed format
  // carries bytes AddCompressed can find.
  tests::Bytes ram = tests::RandomBytes(0x800, 1);
  std::copy(PartyBytes().begin(), PartyBytes().end(), ram.begin() + TableInRam);
  AddCompressed("FCEUX", "game.fc0", tests::FcsxState(tests::Sections(ram, {}, 1), 6), RawFceux);
  AddCompressed("RetroArch", "game.state", tests::Rzip(tests::Rastate(tests::Nestopia(ram, false))), RawRzip);
  AddCompressed("RetroArch QuickNES", "quicknes.state", tests::Rzip(tests::Rastate(tests::RealQuickNesCore(ram))),
                RawRzip);
  AddCompressed("Mednafen", "game.mc0", tests::Mednafen(ram, true), RawGzip);
  AddCompressed("Mesen 2", "game_1.mss", tests::Mesen2(ram, true), RawMesen2);
  AddCompressed("Mesen 2 resume", "game.rgd", tests::Mesen2Resume(tests::Mesen2(ram, true)), RawMesen2Resume);
  const Bytes worst = RzipOfOneByteChunks(tests::Rastate(tests::Nestopia(ram, false)));
  // The size in the label uses integer division, so it is in whole decimal megabytes.
  worst_ = {"RetroArch in 1-byte chunks, " + std::to_string(worst.size() / 1000000) + " MB", folder_.File("worst.state")};
  tests::WriteFile(worst_.path, worst);
}

void BenchFiles::AddCompressed(const std::string& name, const std::string& fileName, const Bytes& bytes,
                               const RawCodec& codec) {
  // Decodes through every layer, for example the zip entry and then the Mesen 2 stream, so
  // tableOffset indexes the innermost data that RawLoadDecoded and RawSaveDecoded reach.
  const Bytes data = DecodeAll(codec, bytes);
  // Takes the first match of the party bytes; Check throws when the data does not contain them.
  const auto table = std::search(data.begin(), data.end(), PartyBytes().begin(), PartyBytes().end());
  Check(table != data.end(), "find the party in " + fileName);
  BenchFile file{name + ", " + std::to_string(data.size() / 1000) + " KB inflated", folder_.File(fileName), &codec,
                 static_cast<std::size_t>(table - data.begin())};
  tests::WriteFile(file.path, bytes);
  compressed_.push_back(std::move(file));
}

}  // namespace bench
