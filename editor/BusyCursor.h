#pragma once
// Shows the busy pointer for as long as the guard lives, so that it is restored on
// every way out of a load or save, a failure included.

#include <QGuiApplication>

namespace editor {

class BusyCursor {
public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace editor
