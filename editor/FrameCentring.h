#pragma once
// Keeps a window's frame, title bar included, centred on its screen's available area. The
// window manager adds the frame only when it maps the window, so the window is centred
// once without it and again when it is first exposed, with the frame then known.

#include <QObject>

class QWidget;

namespace editor {

class FrameCentring : public QObject {
  Q_OBJECT

public:
  // Centres `window` now and follows it until its first exposure; `window` owns this.
  explicit FrameCentring(QWidget& window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Centre();

  QWidget& window_;
};

}  // namespace editor
