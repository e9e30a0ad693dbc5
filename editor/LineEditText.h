#pragma once
// The text of a field as the core reads and sets it (the clamp of the experience
// fields works on this). Text set through it is the program's: kept whole.

#include "editor/LimitedLineEdit.h"
#include "savestate/TextAccessor.h"

namespace editor {

class LineEditText final : public savestate::TextAccessor {
public:
  explicit LineEditText(LimitedLineEdit& edit) : edit_(edit) {}

  std::string Text() const override { return edit_.text().toStdString(); }
  void SetText(const std::string& text) override { edit_.setProgramText(QString::fromStdString(text)); }

private:
  LimitedLineEdit& edit_;
};

}  // namespace editor
