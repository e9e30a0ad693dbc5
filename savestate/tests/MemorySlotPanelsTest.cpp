/*
 * Runs the shared SlotPanelsContract tests against MemorySlotPanels under the name "Memory",
 * building each instance through the factory lambda.
 */
#include "SlotPanelsContract.h"
#include "savestate/MemorySlotPanels.h"

namespace savestate::tests {

INSTANTIATE_TEST_SUITE_P(Memory, SlotPanelsContract,
                         ::testing::Values(SlotPanelsImplementation{
                             "Memory", [] { return std::make_unique<MemorySlotPanels>(); }}),
                         ContractParamName);

}  // namespace savestate::tests
