/*
 * Installs an event filter on a window; on the first paint event, the filter schedules a
 * zero-delay timer. The timer prints the wall clock and the peak resident size, then quits the
 * application.
 */
#include "FirstPaint.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace editor::bench {
namespace {

void Report() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("first-paint %lld %ld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
              usage.ru_maxrss);
  std::fflush(stdout);
}

class FirstPaintWatch : public QObject {
public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // seen_ ensures that only the first paint schedules a report.
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Reported once this paint, with the children's in the same pass, has reached the screen.
      QTimer::singleShot(0, [] {
        Report();
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

private:
  bool seen_ = false;
};

}  // namespace

// The filter's parent is the window, so the window deletes it.
void QuitAfterFirstPaint(QWidget& window) { window.installEventFilter(new FirstPaintWatch(&window)); }

}  // namespace editor::bench
