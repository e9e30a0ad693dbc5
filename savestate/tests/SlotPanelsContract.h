#pragma once
// The behaviour every SlotPanels implementation shares. A test binary instantiates the
// suite with a factory for its implementation:
//   INSTANTIATE_TEST_SUITE_P(Memory, SlotPanelsContract, testing::Values(factory));

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "savestate/SlotPanels.h"

namespace savestate::testing {

using SlotPanelsFactory = std::function<std::unique_ptr<SlotPanels>()>;

// Names the single instance "Panels" instead of a dump of the factory's bytes.
inline std::string ContractParamName(const ::testing::TestParamInfo<SlotPanelsFactory>&) {
  return "Panels";
}

class SlotPanelsContract : public ::testing::TestWithParam<SlotPanelsFactory> {
protected:
  void SetUp() override { panels_ = GetParam()(); }
  SlotPanels& panels() { return *panels_; }

private:
  std::unique_ptr<SlotPanels> panels_;
};

}  // namespace savestate::testing
