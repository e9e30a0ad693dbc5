#pragma once
// The behaviour every SlotPanels implementation shares. A test binary instantiates the
// suite with its implementation:
//   INSTANTIATE_TEST_SUITE_P(Memory, SlotPanelsContract,
//                            ::testing::Values(SlotPanelsImplementation{"Memory", make}), ContractParamName);

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "savestate/SlotPanels.h"

namespace savestate::tests {

// An implementation under test, and what it does beyond what every implementation must.
struct SlotPanelsImplementation {
  std::string name;
  std::function<std::unique_ptr<SlotPanels>()> make;
  // Keeps every experience text it is given between 0 and 65535, as the window does.
  bool clampsExperience = false;
};

// Shown by GoogleTest, and in ctest's names, instead of the object's bytes.
inline void PrintTo(const SlotPanelsImplementation& implementation, std::ostream* out) { *out << implementation.name; }

inline std::string ContractParamName(const ::testing::TestParamInfo<SlotPanelsImplementation>& info) {
  return info.param.name;
}

class SlotPanelsContract : public ::testing::TestWithParam<SlotPanelsImplementation> {
protected:
  void SetUp() override { panels_ = GetParam().make(); }
  SlotPanels& panels() { return *panels_; }

private:
  std::unique_ptr<SlotPanels> panels_;
};

}  // namespace savestate::tests
