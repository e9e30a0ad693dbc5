#include "editor/FrameCentring.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace editor {

FrameCentring::FrameCentring(QWidget& window) : QObject(&window), window_(window) {
  window_.winId();  // creates the native window, whose exposure tells when the frame is there
  window_.windowHandle()->installEventFilter(this);
  Centre();
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
    watched->removeEventFilter(this);
    Centre();
  }
  return false;
}

void FrameCentring::Centre() {
  // move() places the frame's top left corner; without a frame, the window's own.
  const QRect frame = window_.frameGeometry();
  const QRect centred =
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame.size(), window_.screen()->availableGeometry());
  if (centred.topLeft() != frame.topLeft()) window_.move(centred.topLeft());
}

}  // namespace editor
