#pragma once
// The editor's one window: the tab strip tbsOptions over the nine slot panels, the menu
// bar with Load, Save, Exit and About, and the open dialog OSdlg holding the file name.

#include <QMainWindow>
#include <array>
#include <functional>
#include <string>

#include "editor/OpenFileDialog.h"
#include "editor/SlotControls.h"
#include "editor/WidgetSlotPanels.h"
#include "savestate/SaveBackups.h"

class QTabBar;

namespace editor {

class frmEditor : public QMainWindow {
  Q_OBJECT

public:
  // `chooser` shows the open dialog; tests hand in their own, and their own clock for the
  // names of backups.
  explicit frmEditor(OpenFileDialog::Chooser chooser = OpenFileDialog::ChooseWithFileDialog,
                     savestate::SaveBackups::Clock clock = &std::chrono::system_clock::now);

  // The window's controls as the core's slot panels, for load and save.
  savestate::SlotPanels& slotPanels() { return slotPanels_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // One local file dropped on the window loads as if chosen in the open dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  using FileCommand = std::function<void(const std::string& fileName, savestate::SlotPanels& panels)>;

  void BuildMenuBar();
  QWidget* BuildClientArea();
  void SetKeyboardOrder();

  void tbsOptions_Click();
  // True when the key was Ctrl+Tab and advanced the selected tab.
  bool tbsOptions_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
  void txtExp_Change(int index);
  void mnuFileLoad_Click();
  void mnuFileSave_Click();
  void mnuFileExit_Click();
  void mnuFileAbout_Click();

  // Saves the panels into `fileName`, reporting any failure. True when it stopped, writing
  // nothing, because the file's party has changed since the load (only when asked to).
  bool SaveStoppedByNewerParty(const QString& fileName, bool stopIfPartyChanged);

  // Loads `fileName`; once it has loaded it becomes the dialog's file name, so that Save
  // always writes to the file whose values the panels show.
  void LoadFile(const QString& fileName);

  // Runs a load or save on `fileName` under the busy pointer; true when it ran and did not
  // fail. A failure, or any other exception, is reported and the window goes on with the
  // values it has. An empty name does nothing.
  bool RunFileCommand(const FileCommand& command, const QString& fileName);

  OpenFileDialog OSdlg;
  // This run's backups: the files that have one, and those whose save was refused for
  // want of one, so that Save pressed again saves them without.
  savestate::SaveBackups backups_;
  QTabBar* tbsOptions = nullptr;
  std::array<SlotControls, savestate::SlotCount> picOptions;
  WidgetSlotPanels slotPanels_{picOptions};
};

}  // namespace editor
