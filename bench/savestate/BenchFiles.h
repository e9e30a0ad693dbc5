#pragma once
// The savestates the load and save benchmarks work on: a 2 KiB file and a 1 GiB sparse
// file, both with the same party in their table, and a compressed savestate of about 70 KB,
// in a temporary folder removed at the end (the tests' TempFolder).

#include <array>
#include <cstdint>
#include <string>

#include "SavestateFixture.h"
#include "savestate/PartyTable.h"

namespace bench {

using Table = std::array<std::uint8_t, savestate::TableSpan>;

// The party every benchmark file holds, as the bytes of the table.
const Table& PartyBytes();

struct BenchFile {
  std::string label;  // "2 KiB", "1 GiB sparse", "compressed, 70 KB inflated"
  std::string path;
  bool compressed = false;
};

class BenchFiles {
public:
  BenchFiles();

  const BenchFile& Small() const { return small_; }
  const BenchFile& Sparse() const { return sparse_; }
  const BenchFile& Compressed() const { return compressed_; }

private:
  savestate::tests::TempFolder folder_;
  BenchFile small_;
  BenchFile sparse_;
  BenchFile compressed_;
};

}  // namespace bench
