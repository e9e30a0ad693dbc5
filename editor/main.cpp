// Starts the editor: one window, shown centred, with nothing loaded.

#include <QApplication>
#include <csignal>

#include "editor/frmEditor.h"

int main(int argc, char* argv[]) {
  // A write past the file-size limit then fails with EFBIG and is reported, not a killing signal.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("orvo3-editor"));
  editor::frmEditor window;
  window.show();
  return application.exec();
}
