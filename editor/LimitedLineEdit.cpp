#include "editor/LimitedLineEdit.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace editor {
namespace {

// What an edit kept of the old text: so many characters at its front and at its back.
struct KeptParts {
  qsizetype front = 0;
  qsizetype back = 0;
};

// The edit replaced the selection [start, start + length) when the new text keeps all
// that lay around it.
std::optional<KeptParts> AroundSelection(const QString& before, const QString& after, int start, int length) {
  if (start < 0 || length <= 0 || start + length > before.size()) return std::nullopt;
  const KeptParts kept{start, before.size() - start - length};
  if (after.size() < kept.front + kept.back || !after.startsWith(QStringView(before).left(kept.front)) ||
      !after.endsWith(QStringView(before).right(kept.back)))
    return std::nullopt;
  return kept;
}

// An edit at one place: what the two texts share at the front and at the back stays.
KeptParts SharedEnds(const QString& before, const QString& after) {
  const qsizetype shorter = std::min(before.size(), after.size());
  KeptParts kept;
  while (kept.front < shorter && before[kept.front] == after[kept.front]) ++kept.front;
  while (kept.back < shorter - kept.front &&
         before[before.size() - 1 - kept.back] == after[after.size() - 1 - kept.back])
    ++kept.back;
  return kept;
}

// Files, folders and web addresses, as a file manager or a browser drags them: as links,
// or as text that names them.
bool NamesFilesOrAddresses(const QMimeData& dropped) {
  const QString text = dropped.text().trimmed();
  return dropped.hasUrls() || text.startsWith(u'/') || text.startsWith(QStringLiteral("~/")) ||
         text.contains(QStringLiteral("://"));
}

}  // namespace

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
  // The line edit tells of the selection an edit removed only after the edit was judged.
  connect(this, &QLineEdit::selectionChanged, this, [this] {
    selectionStartBeforeEdit_ = selectionStart();
    selectionLengthBeforeEdit_ = selectionLength();
  });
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

void LimitedLineEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (NamesFilesOrAddresses(*event->mimeData())) return event->ignore();
  QLineEdit::dragEnterEvent(event);
}

bool LimitedLineEdit::LimitUserEdit(QString& text, int& cursor) const {
  // An undo brings back a text the field held before: the program's own, or one the
  // limit let through. (Only an undo leaves steps to redo while the edit is judged.)
  if (settingProgramText_ || isRedoAvailable()) return true;

  // Typing or pasting over a selection replaces it; any other edit inserts or deletes at
  // one place. What lies between the kept parts in the new text was inserted.
  const QString& before = textBeforeEdit_;
  const KeptParts kept = AroundSelection(before, text, selectionStartBeforeEdit_, selectionLengthBeforeEdit_)
                             .value_or(SharedEnds(before, text));
  const qsizetype room = std::max<qsizetype>(0, typingLimit_ - kept.front - kept.back);
  if (text.size() - kept.front - kept.back <= room) return true;

  text = text.left(kept.front + room) + text.right(kept.back);
  if (text == before) return false;
  cursor = static_cast<int>(kept.front + room);
  return true;
}

}  // namespace editor
