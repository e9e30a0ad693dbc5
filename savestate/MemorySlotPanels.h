#pragma once
// Slot panels held in plain memory, for use without a window.

#include <array>
#include <optional>

#include "savestate/SlotPanels.h"

namespace savestate {

class MemorySlotPanels final : public SlotPanels {
public:
  void SelectPerson(int slot, int code) override;
  void ClearPerson(int slot) override;
  std::string PersonText(int slot) const override;
  void SetText(int slot, TextField field, const std::string& text) override;
  std::string Text(int slot, TextField field) const override;

private:
  struct Panel {
    std::optional<int> person;
    std::array<std::string, TextFields.size()> texts;
  };
  std::array<Panel, SlotCount> panels_;
};

}  // namespace savestate
