// The baseline of the start-up bench: a bare Qt main window with a menu bar, of the
// editor's size, built in the same tree with the same flags.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "FirstPaint.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Load"));
  window.setCentralWidget(new QWidget);
  window.resize(201, 196);
  editor::bench::QuitAfterFirstPaint(window);
  window.show();
  return application.exec();
}
