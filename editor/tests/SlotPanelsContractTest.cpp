// The core's shared slot panel test, run on the panels that the window's controls back.

#include <gtest/gtest.h>

#include <QApplication>

#include "SlotPanelsContract.h"
#include "editor/frmEditor.h"

namespace editor::tests {

// The slot panels of a window of their own, which lives as long as they do.
class WindowSlotPanels final : public savestate::SlotPanels {
public:
  void SelectPerson(int slot, int code) override { panels().SelectPerson(slot, code); }
  void ClearPerson(int slot) override { panels().ClearPerson(slot); }
  std::string PersonText(int slot) const override { return panels().PersonText(slot); }
  void SetText(int slot, savestate::TextField field, const std::string& text) override {
    panels().SetText(slot, field, text);
  }
  std::string Text(int slot, savestate::TextField field) const override { return panels().Text(slot, field); }

private:
  savestate::SlotPanels& panels() const { return window_.slotPanels(); }

  mutable frmEditor window_;
};

}  // namespace editor::tests

namespace savestate::tests {

INSTANTIATE_TEST_SUITE_P(Window, SlotPanelsContract,
                         ::testing::Values(SlotPanelsImplementation{
                             .name = "Window",
                             .make = [] { return std::make_unique<editor::tests::WindowSlotPanels>(); },
                             .clampsExperience = true}),
                         ContractParamName);

}  // namespace savestate::tests

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
