#pragma once
// A line edit whose length limit bounds only what the user puts in: typed keys, pastes,
// drops and input-method text; text put over a selection takes the selection's room.
// Text that the program sets with setProgramText is shown whole, so a loaded '65535'
// stays in a field that takes three typed characters; the user can delete from it but
// adds nothing until the text is shorter than the limit. (QLineEdit::setMaxLength cannot
// do this: it cuts the program's text as well.)

#include <QLineEdit>

namespace editor {

class LimitedLineEdit : public QLineEdit {
  Q_OBJECT

public:
  // A typing limit of 0 leaves the field unlimited.
  LimitedLineEdit(int typingLimit, QWidget* parent);

  // Sets the text as the program's own: kept whole, whatever its length, and shown from
  // its start.
  void setProgramText(const QString& text);

protected:
  // Files and web addresses are no text for a field: their drop goes on to the window.
  void dragEnterEvent(QDragEnterEvent* event) override;

private:
  class UserEditLimit;

  // Judges a user edit from textBeforeEdit_ to `text`: characters it inserts beyond the
  // limit are dropped. True when the edit stands (possibly cut), false when nothing of
  // it is left, so that the line edit takes it back with its undo history intact.
  bool LimitUserEdit(QString& text, int& cursor) const;

  int typingLimit_;
  bool settingProgramText_ = false;
  QString textBeforeEdit_;  // the text as it stood before the edit being judged
  // The selection as it stood before the edit, which replaces it: start and length.
  int selectionStartBeforeEdit_ = -1;
  int selectionLengthBeforeEdit_ = 0;
};

}  // namespace editor
