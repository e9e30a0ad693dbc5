#pragma once
// Helpers shared by the window's tests: a stand-in for the open dialog, a closer for
// the message boxes a command shows, lookups of the window's controls by name, and the
// savestate fixture's names.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "editor/LimitedLineEdit.h"
#include "editor/OpenFileDialog.h"
#include "SavestateFixture.h"
#include "editor/frmEditor.h"

namespace editor::tests {

using savestate::TextField;
using savestate::tests::Bytes;
using savestate::tests::FileSizeLimit;
using savestate::tests::PutRecord;
using savestate::tests::RandomBytes;
using savestate::tests::ReadFile;
using savestate::tests::TempFolder;
using savestate::tests::WriteFile;

// Answers each showing of the open dialog with the next scripted path; nothing
// scripted, or std::nullopt, is a cancel. Keeps the file name the dialog passed in.
class ScriptedDialog {
public:
  void Answer(const std::optional<QString>& path) { answers_.push_back(path.value_or(QString())); }
  // The next showing throws `error`, as a dialog that fails.
  void FailNext(std::exception_ptr error) { failure_ = std::move(error); }
  int shown() const { return shown_; }
  const QString& lastFileNameSeen() const { return lastFileNameSeen_; }

  OpenFileDialog::Chooser Chooser();

private:
  std::deque<QString> answers_;  // a null text stands for a cancel
  std::exception_ptr failure_;
  int shown_ = 0;
  QString lastFileNameSeen_;
};

// What a message box showed, and whether the busy pointer was up meanwhile.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool busyPointer = false;
  Qt::TextFormat textFormat = Qt::AutoText;
};

// While alive, closes every modal message box as soon as it shows, with its default
// button, and keeps what each one showed.
class MessageBoxCloser : public QObject {
  Q_OBJECT

public:
  MessageBoxCloser();
  const QList<ShownBox>& boxes() const { return boxes_; }

private:
  void CloseActiveBox();

  QTimer poll_;
  QList<ShownBox> boxes_;
};

// While alive, fails the running test when a message box stays open with nobody to close
// it, and closes it: such a box would otherwise wait for ever, and the test with it.
class UnexpectedBoxCloser : public QObject {
  Q_OBJECT

public:
  UnexpectedBoxCloser();

private:
  void CloseBoxLeftOpen();

  QTimer poll_;
  QPointer<QMessageBox> showing_;
  QElapsedTimer shownFor_;
};

// Runs `drive` on the next modal dialog of type Dialog as soon as it shows, then closes
// the dialog if `drive` left it open, so that a failed check cannot leave it waiting.
template <typename Dialog>
void DriveNextModal(std::function<void(Dialog&)> drive) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, drive = std::move(drive)] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    drive(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  poll->start(5);
}

// A window whose open dialog the test scripts, shown and active so that its shortcuts
// and keyboard focus work as for the user.
class EditorUnderTest {
public:
  EditorUnderTest();

  UnexpectedBoxCloser unexpectedBoxes;
  ScriptedDialog dialog;
  frmEditor window{dialog.Chooser()};

  QTabBar* tabStrip() const;
  QWidget* panel(int slot) const;
  QComboBox* personList(int slot) const;
  // "txtHP" and slot 3 give txtHP(3).
  LimitedLineEdit* field(const char* control, int slot) const;
  QAction* action(const char* name) const;
};

// Loads `file` through File > Load, the dialog answering with its name.
void LoadThroughMenu(EditorUnderTest& editor, const std::string& file);

// The window's child with this object name, or a null pointer.
template <typename Control>
Control* FindControl(const QWidget& window, const QString& name) {
  return window.findChild<Control*>(name);
}

}  // namespace editor::tests
