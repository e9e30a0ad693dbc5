// The editor's window as the program starts it, quitting after its first paint.

#include <QApplication>

#include "FirstPaint.h"
#include "editor/frmEditor.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("orvo3-editor"));
  editor::frmEditor window;
  editor::bench::QuitAfterFirstPaint(window);
  window.show();
  return application.exec();
}
