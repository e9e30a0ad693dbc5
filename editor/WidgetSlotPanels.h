#pragma once
// The slot panels of the core, backed by the window's controls: the person is the
// selection of cboPerson(k), the texts are those of txtLevel(k) ... txtExp(k). The
// controls hold the only copy of the values.

#include <array>

#include "editor/SlotControls.h"
#include "savestate/SlotPanels.h"

namespace editor {

class WidgetSlotPanels final : public savestate::SlotPanels {
public:
  explicit WidgetSlotPanels(const std::array<SlotControls, savestate::SlotCount>& panels) : panels_(panels) {}

  void SelectPerson(int slot, int code) override;
  void ClearPerson(int slot) override;
  std::string PersonText(int slot) const override;
  void SetText(int slot, savestate::TextField field, const std::string& text) override;
  std::string Text(int slot, savestate::TextField field) const override;

private:
  const std::array<SlotControls, savestate::SlotCount>& panels_;
};

}  // namespace editor
