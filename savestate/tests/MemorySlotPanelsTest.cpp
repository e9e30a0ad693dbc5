#include "SlotPanelsContract.h"
#include "savestate/MemorySlotPanels.h"

namespace savestate::testing {

INSTANTIATE_TEST_SUITE_P(Memory, SlotPanelsContract,
                         ::testing::Values(SlotPanelsImplementation{
                             "Memory", [] { return std::make_unique<MemorySlotPanels>(); }}),
                         ContractParamName);

}  // namespace savestate::testing
