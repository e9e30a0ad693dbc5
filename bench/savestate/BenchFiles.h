#pragma once
// The savestates the load and save benchmarks work on: a 2 KiB file and a 1 GiB sparse
// file, both with the same party in their table, and a compressed savestate of each
// emulator that compresses, in a temporary folder removed at the end (the tests' TempFolder).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SavestateFixture.h"
#include "savestate/PartyTable.h"

namespace bench {

using Table = std::array<std::uint8_t, savestate::TableSpan>;
using Bytes = std::vector<std::uint8_t>;
struct RawCodec;

// The party every benchmark file holds, as the bytes of the table.
const Table& PartyBytes();

struct BenchFile {
  std::string label;  // "2 KiB", "1 GiB sparse", "FCEUX compressed, 10 KB inflated"
  std::string path;
  const RawCodec* codec = nullptr;  // none: the table lies in the file as stored
  std::size_t tableOffset = 0;      // with a codec: the table's place in the decoded data
};

class BenchFiles {
public:
  BenchFiles();

  const BenchFile& Small() const { return small_; }
  const BenchFile& Sparse() const { return sparse_; }
  // One of each compressed format: FCEUX, RetroArch (Nestopia and QuickNES cores), Mednafen, Mesen 2 and
  // its resume file.
  const std::vector<BenchFile>& Compressed() const { return compressed_; }
  // The slowest savestate to load and save within the bounds: RetroArch's RZIP in one-byte
  // chunks, as many as the largest file holds (no raw baseline: timed against one second).
  const BenchFile& Worst() const { return worst_; }

private:
  void AddCompressed(const std::string& name, const std::string& fileName, const Bytes& bytes, const RawCodec& codec);

  savestate::tests::TempFolder folder_;
  BenchFile small_;
  BenchFile sparse_;
  std::vector<BenchFile> compressed_;
  BenchFile worst_;
};

}  // namespace bench
