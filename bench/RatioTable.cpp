/*
 * Prints one benchmark row with value divided by baseline as its ratio and returns whether that
 * ratio is at most the target.
 */
#include "RatioTable.h"

#include <cstdio>

namespace bench {

bool PrintRow(const RatioRow& row) {
  const double ratio = row.value / row.baseline;
  const bool met = ratio <= row.target;
  std::printf("%s\t%.2f %s\t%.2f %s\t%.2fx\t<= %.2fx\t%s\n", row.measure.c_str(), row.value, row.unit.c_str(),
              row.baseline, row.unit.c_str(), ratio, row.target, met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

}  // namespace bench
