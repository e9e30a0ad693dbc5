#include "editor/frmEditor.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTabBar>

#include "editor/BusyCursor.h"
#include "editor/ClientFont.h"
#include "editor/FailureReport.h"
#include "editor/FrameCentring.h"
#include "editor/LimitedLineEdit.h"
#include "editor/LineEditText.h"
#include "editor/SaveOverQuestion.h"
#include "editor/SlotTabStrip.h"
#include "editor/Twips.h"
#include "savestate/BackupFolder.h"
#include "savestate/Process.h"

namespace editor {
namespace {

// Which way each save wrote its file, for whoever debugs a save: QT_LOGGING_RULES="orvo3.save.debug=true".
Q_LOGGING_CATEGORY(SaveLog, "orvo3.save", QtInfoMsg)

constexpr QSize ClientArea(Pixels(3015), Pixels(2655));
constexpr QRect TabStripPlace = TwipsRect(120, 120, 2775, 2415);
// A panel is shown at this left edge; a hidden one lies far outside the window.
constexpr int ShownLeft = Pixels(240);
constexpr int HiddenLeft = Pixels(-20000);
constexpr int ExperienceMax = 65535;

const QStringList AboutLines{
    QStringLiteral("I will add more stuff later. This game is a bit"),
    QStringLiteral("complicated. Get the Rom & Emulator from"),
    QStringLiteral("my site, Quill_Harrow"),
    QString(),
    QStringLiteral("https://orvo3-editor.example.org"),
    QStringLiteral("orvo3-editor@example.org"),
};

// The one existing local file, no folder, that a drag carries; nothing for several files,
// a folder or anything else.
std::optional<QString> DroppedSavestate(const QMimeData& dropped) {
  const QList<QUrl> urls = dropped.urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  const QFileInfo file(urls.first().toLocalFile());
  if (!file.exists() || file.isDir()) return std::nullopt;
  return file.absoluteFilePath();
}

QAction* AddCommand(QWidget* menu, const char* name, const QString& caption) {
  auto* action = new QAction(caption, menu);
  action->setObjectName(QLatin1String(name));
  menu->addAction(action);
  return action;
}

}  // namespace

frmEditor::frmEditor(OpenFileDialog::Chooser chooser, savestate::SaveBackups::Clock clock)
    : OSdlg(std::move(chooser)), backups_(savestate::BackupFolder(), std::move(clock)) {
  setObjectName(QStringLiteral("frmEditor"));
  setWindowTitle(QStringLiteral("Orvo 3 Editor v1.0"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/orvo3-editor.png")));
  setAcceptDrops(true);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  BuildMenuBar();
  setCentralWidget(BuildClientArea());
  SetKeyboardOrder();
  setFixedSize(ClientArea.width(), menuBar()->heightForWidth(ClientArea.width()) + ClientArea.height());
  new FrameCentring(*this);  // owned by the window

  // Only the first slot's panel is in place and takes input from the start.
  tbsOptions_Click();
  tbsOptions->setFocus();
}

void frmEditor::BuildMenuBar() {
  QMenuBar* bar = menuBar();
  bar->setNativeMenuBar(false);  // part of the window on every desktop

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mnuFile"));
  QAction* load = AddCommand(file, "mnuFileLoad", QStringLiteral("&Load"));
  load->setShortcut(QKeySequence::Open);
  connect(load, &QAction::triggered, this, &frmEditor::mnuFileLoad_Click);
  QAction* save = AddCommand(file, "mnuFileSave", QStringLiteral("&Save"));
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, &frmEditor::mnuFileSave_Click);
  file->addSeparator()->setObjectName(QStringLiteral("mnuFileSep2"));
  connect(AddCommand(file, "mnuFileExit", QStringLiteral("&Exit")), &QAction::triggered, this,
          &frmEditor::mnuFileExit_Click);

  connect(AddCommand(bar, "mnuFileAbout", QStringLiteral("&About")), &QAction::triggered, this,
          &frmEditor::mnuFileAbout_Click);
}

QWidget* frmEditor::BuildClientArea() {
  auto* clientArea = new QWidget(this);
  clientArea->setFont(ClientFont());
  clientArea->setFixedSize(ClientArea);

  tbsOptions = new SlotTabStrip(clientArea);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
  tbsOptions->setGeometry(TabStripPlace);
  for (int slot = 0; slot < savestate::SlotCount; ++slot)
    tbsOptions->addTab(QString::fromStdString(savestate::SlotName(slot)));
  tbsOptions->installEventFilter(this);
  connect(tbsOptions, &QTabBar::currentChanged, this, &frmEditor::tbsOptions_Click);

  for (int slot = 0; slot < savestate::SlotCount; ++slot) {
    picOptions[slot] = BuildSlotControls(clientArea, slot);
    connect(picOptions[slot].txtExp, &QLineEdit::textChanged, this, [this, slot] { txtExp_Change(slot); });
  }
  // Panel 0 lies in front of the other eight, and all of them in front of the tab strip.
  for (int slot = savestate::SlotCount - 1; slot >= 0; --slot) picOptions[slot].panel->raise();
  return clientArea;
}

void frmEditor::SetKeyboardOrder() {
  QWidget* previous = tbsOptions;
  for (int slot = 0; slot < savestate::SlotCount; ++slot)
    for (QWidget* next : KeyboardOrder(picOptions[slot], slot)) {
      setTabOrder(previous, next);
      previous = next;
    }
}

bool frmEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tbsOptions && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (tbsOptions_KeyDown(key->key(), key->modifiers())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmEditor::tbsOptions_Click() {
  const int selected = tbsOptions->currentIndex() + 1;
  for (int i = 0; i < tbsOptions->count(); ++i) {
    QWidget* panel = picOptions[i].panel;
    const bool chosen = selected == i + 1;
    panel->move(chosen ? ShownLeft : HiddenLeft, panel->y());
    panel->setEnabled(chosen);
  }
}

bool frmEditor::tbsOptions_KeyDown(int keyCode, Qt::KeyboardModifiers shift) {
  if (keyCode != Qt::Key_Tab || shift != Qt::ControlModifier) return false;
  tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
  return true;
}

void frmEditor::txtExp_Change(int index) {
  LineEditText experience(*picOptions[index].txtExp);
  Process::ClampTextValue(experience, ExperienceMax);
}

void frmEditor::mnuFileLoad_Click() {
  // A cancel leaves the panels and the file name as they are; so does a dialog that fails.
  std::optional<QString> chosen;
  try {
    chosen = OSdlg.ShowOpen(this);
  } catch (...) {
    return ReportFailure(this, FailureOf(std::current_exception(), "The open dialog"));
  }
  if (chosen) LoadFile(*chosen);
}

void frmEditor::mnuFileSave_Click() {
  const QString fileName = OSdlg.FileName();
  // Asked with the default pointer; Cancel leaves the file and the edits as they are.
  if (SaveStoppedByNewerParty(fileName, true) && AskToSaveOver(this, fileName))
    SaveStoppedByNewerParty(fileName, false);
}

// Closing the one window ends the program.
void frmEditor::mnuFileExit_Click() { close(); }

void frmEditor::mnuFileAbout_Click() {
  QMessageBox::information(this, QStringLiteral("About Orvo 3 Editor"), AboutLines.join(QStringLiteral("\r\n")));
}

bool frmEditor::SaveStoppedByNewerParty(const QString& fileName, bool stopIfPartyChanged) {
  bool partyChanged = false;
  RunFileCommand(
      [&](const std::string& name, savestate::SlotPanels& panels) {
        try {
          const auto way = Process::SaveSavestate(name, panels, {&backups_, stopIfPartyChanged});
          if (way) qCDebug(SaveLog) << "saved" << fileName << savestate::SaveWayName(*way).data();
        } catch (const savestate::PartyChanged&) {
          partyChanged = true;  // no failure: the caller asks
        }
      },
      fileName);
  return partyChanged;
}

void frmEditor::LoadFile(const QString& fileName) {
  if (RunFileCommand(Process::LoadSavestate, fileName)) OSdlg.SetFileName(fileName);
}

bool frmEditor::RunFileCommand(const FileCommand& command, const QString& fileName) {
  const std::string name = QFile::encodeName(fileName).toStdString();
  if (name.empty()) return false;
  try {
    BusyCursor busy;
    command(name, slotPanels_);
    return true;
  } catch (...) {  // whatever stopped it, also memory running out, is reported
    ReportFailure(this, FailureOf(std::current_exception(), '"' + name + '"'));
    return false;
  }
}

void frmEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedSavestate(*event->mimeData())) event->acceptProposedAction();
}

void frmEditor::dropEvent(QDropEvent* event) {
  const std::optional<QString> fileName = DroppedSavestate(*event->mimeData());
  if (!fileName) return;
  event->acceptProposedAction();
  // Loads once the drop has ended, so that the program the file came from does not wait
  // for a failure box to close.
  QMetaObject::invokeMethod(
      this, [this, fileName = *fileName] { LoadFile(fileName); }, Qt::QueuedConnection);
}

}  // namespace editor
