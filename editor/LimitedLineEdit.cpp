#include "editor/LimitedLineEdit.h"

#include <QValidator>
#include <algorithm>

namespace editor {

// Every change of a QLineEdit's text, by the user or the program, passes its validator
// before it is shown, whatever way it came in; this one hands the judgement back.
class LimitedLineEdit::UserEditLimit : public QValidator {
public:
  explicit UserEditLimit(LimitedLineEdit& edit) : QValidator(&edit), edit_(edit) {}

  State validate(QString& text, int& cursor) const override {
    return edit_.LimitUserEdit(text, cursor) ? Acceptable : Invalid;
  }

private:
  LimitedLineEdit& edit_;
};

LimitedLineEdit::LimitedLineEdit(int typingLimit, QWidget* parent) : QLineEdit(parent), typingLimit_(typingLimit) {
  if (typingLimit_ > 0) setValidator(new UserEditLimit(*this));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { textBeforeEdit_ = text; });
}

void LimitedLineEdit::setProgramText(const QString& text) {
  settingProgramText_ = true;
  setText(text);
  settingProgramText_ = false;
  // The caret goes before the first character, so that a text wider than the field shows
  // from its start. While the user is typing in the field, when the clamp replaces the
  // text, it stays at the end, where the next key goes.
  if (!hasFocus()) home(false);
}

bool LimitedLineEdit::LimitUserEdit(QString& text, int& cursor) const {
  // An undo brings back a text the field held before: the program's own, or one the
  // limit let through. (Only an undo leaves steps to redo while the edit is judged.)
  if (settingProgramText_ || isRedoAvailable()) return true;

  // The edit replaced the middle of the old text: what the two share at the front and
  // at the back stays, what lies between in the new text was inserted.
  const QString& before = textBeforeEdit_;
  const qsizetype shorter = std::min(before.size(), text.size());
  qsizetype front = 0;
  while (front < shorter && before[front] == text[front]) ++front;
  qsizetype back = 0;
  while (back < shorter - front && before[before.size() - 1 - back] == text[text.size() - 1 - back]) ++back;

  const qsizetype kept = front + back;
  const qsizetype room = std::max<qsizetype>(0, typingLimit_ - kept);
  if (text.size() - kept <= room) return true;

  text = text.left(front + room) + text.right(back);
  if (text == before) return false;
  cursor = static_cast<int>(front + room);
  return true;
}

}  // namespace editor
