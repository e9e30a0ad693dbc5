#pragma once
// Stops the fuzzer at the first broken property, so that libFuzzer saves the input.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void Require(bool holds, const std::string& property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property.c_str());
  std::abort();
}

}  // namespace fuzz
