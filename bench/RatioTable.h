#pragma once
// One row of the benchmark table: a measured figure, the baseline it is compared with and
// the highest ratio that meets its target. Rows are printed as tab-separated fields, which
// scripts/bench lines up under one header.

#include <string>

namespace bench {

struct RatioRow {
  std::string measure;
  double value = 0;
  double baseline = 0;
  std::string unit;  // of value and baseline: "us", "ms", "MiB", "B"
  double target = 0;
};

// Prints the row; returns whether its ratio meets the target.
bool PrintRow(const RatioRow& row);

// The exit status of a program that printed rows: 0 when every target was met.
inline constexpr int TargetsMet = 0;
inline constexpr int TargetMissed = 3;

}  // namespace bench
