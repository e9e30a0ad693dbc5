// The baseline of the start-up bench: a bare Qt main window with a menu bar, of the
// editor's size, showing one label in the editor's client font (which loads that font),
// built in the same tree with the same flags.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "FirstPaint.h"
#include "editor/ClientFont.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Load"));
  auto* label = new QLabel(QStringLiteral("Level"));
  label->setFont(editor::ClientFont());
  window.setCentralWidget(label);
  window.resize(201, 196);
  editor::bench::QuitAfterFirstPaint(window);
  window.show();
  return application.exec();
}
