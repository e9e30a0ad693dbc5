#pragma once
// Ends a start-up measurement: when `window` has been painted for the first time, prints
// the wall clock (ns since the epoch) and the peak memory of the process so far, then
// quits the application.
//   first-paint <clock_ns> <peak_rss_kib>

class QWidget;

namespace editor::bench {

void QuitAfterFirstPaint(QWidget& window);

}  // namespace editor::bench
