/*
 * Test helpers for the editor window. ScriptedDialog stands in for the open dialog. Two polling
 * timers watch the active modal message box: MessageBoxCloser records each expected box and closes
 * it, and UnexpectedBoxCloser fails the test when a box stays open. EditorUnderTest finds the
 * window's controls by object name. The chooser's lambda captures the ScriptedDialog, so that
 * object must outlive the window holding the chooser; EditorUnderTest keeps this by declaring
 * dialog before window.
 */
#include "EditorTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "editor/SlotControls.h"

namespace editor::tests {

OpenFileDialog::Chooser ScriptedDialog::Chooser() {
  return [this](QWidget*, const QString& lastFileName, QString&) -> std::optional<QString> {
    ++shown_;
    lastFileNameSeen_ = lastFileName;
    // A scripted failure wins over any queued answer, and std::exchange clears it so it throws
    // only once; the answer queue is left as it was.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    if (answers_.empty()) return std::nullopt;
    const QString answer = answers_.front();
    answers_.pop_front();
    // Answer stores std::nullopt as a null QString, so a null answer is turned back into a cancel;
    // an empty but non-null path is still returned.
    if (answer.isNull()) return std::nullopt;
    return answer;
  };
}

MessageBoxCloser::MessageBoxCloser() {
  connect(&poll_, &QTimer::timeout, this, &MessageBoxCloser::CloseActiveBox);
  // The box is found from inside the event loop its own exec runs, so a 5 ms poll closes it almost
  // as soon as it shows.
  poll_.start(5);
}

void MessageBoxCloser::CloseActiveBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  // busyPointer records whether an override cursor was still up while the box was showing.
  ShownBox shown{box->windowTitle(), box->text(), box->icon(), {}, QGuiApplication::overrideCursor() != nullptr,
                 box->textFormat()};
  for (QAbstractButton* button : box->buttons()) shown.buttons << button->text();
  boxes_ << shown;
  // Clicking the default button ends the box's exec and lets the command that showed it return.
  box->defaultButton()->click();
}

namespace {
// Far longer than a MessageBoxCloser or a DriveNextModal takes to close a box it expects.
constexpr int UnexpectedAfterMs = 2000;
}  // namespace

UnexpectedBoxCloser::UnexpectedBoxCloser() {
  connect(&poll_, &QTimer::timeout, this, &UnexpectedBoxCloser::CloseBoxLeftOpen);
  poll_.start(100);
}

void UnexpectedBoxCloser::CloseBoxLeftOpen() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  // Seeing a new box, or a box after the last one was deleted and QPointer went null, restarts the
  // clock instead of failing.
  if (box != showing_) {
    showing_ = box;
    shownFor_.start();
    return;
  }
  // With a 100 ms poll, a box left alone is failed about 2.0 to 2.1 s after it was first seen.
  if (shownFor_.elapsed() < UnexpectedAfterMs) return;
  QTest::qFail(qPrintable(QStringLiteral("an unexpected message box: ") + box->text()), __FILE__, __LINE__);
  // qFail only records the failure, so rejecting the box is still needed to end its exec and let
  // the test return.
  box->reject();
}

EditorUnderTest::EditorUnderTest() {
  window.show();
  // A window that never becomes active only gives a warning, so the tests still run.
  if (!QTest::qWaitForWindowActive(&window)) qWarning("the editor window did not become active");
}

QTabBar* EditorUnderTest::tabStrip() const { return FindControl<QTabBar>(window, QStringLiteral("tbsOptions")); }

QWidget* EditorUnderTest::panel(int slot) const {
  return FindControl<QWidget>(window, IndexedName("picOptions", slot));
}

QComboBox* EditorUnderTest::personList(int slot) const {
  return FindControl<QComboBox>(window, IndexedName("cboPerson", slot));
}

LimitedLineEdit* EditorUnderTest::field(const char* control, int slot) const {
  return FindControl<LimitedLineEdit>(window, IndexedName(control, slot));
}

QAction* EditorUnderTest::action(const char* name) const { return window.findChild<QAction*>(QLatin1String(name)); }

// The answer is queued before the trigger so it is waiting when Load shows the chooser.
void LoadThroughMenu(EditorUnderTest& editor, const std::string& file) {
  editor.dialog.Answer(QString::fromStdString(file));
  editor.action("mnuFileLoad")->trigger();
}

}  // namespace editor::tests
