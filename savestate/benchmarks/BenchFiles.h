#pragma once
// The savestates the load and save benchmarks work on: a 2 KiB file and a 1 GiB sparse
// file, both with the same party in their table, in a temporary folder removed at the end.

#include <array>
#include <cstdint>
#include <string>

#include "savestate/PartyTable.h"

namespace bench {

using Table = std::array<std::uint8_t, savestate::TableSpan>;

// The party every benchmark file holds, as the bytes of the table.
const Table& PartyBytes();

struct BenchFile {
  std::string label;  // "2 KiB", "1 GiB sparse"
  std::string path;
};

class BenchFiles {
public:
  BenchFiles();
  ~BenchFiles();
  BenchFiles(const BenchFiles&) = delete;
  BenchFiles& operator=(const BenchFiles&) = delete;

  const BenchFile& Small() const { return small_; }
  const BenchFile& Sparse() const { return sparse_; }

private:
  std::string folder_;
  BenchFile small_;
  BenchFile sparse_;
};

}  // namespace bench
