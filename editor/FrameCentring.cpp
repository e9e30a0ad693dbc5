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
  // The native window's frame, asked afresh: the widget's own record of it may be stale.
  QWindow* native = window_.windowHandle();
  const QRect frame = native->frameGeometry();
  const QRect centred =
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame.size(), native->screen()->availableGeometry());
  if (centred.topLeft() != frame.topLeft()) native->setFramePosition(centred.topLeft());
}

}  // namespace editor
