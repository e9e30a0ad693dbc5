// Starts the editor: one window, shown centred, with nothing loaded.

#include <QApplication>

#include "editor/frmEditor.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("orvo3-editor"));
  editor::frmEditor window;
  window.show();
  return application.exec();
}
