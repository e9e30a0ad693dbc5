#include "editor/SlotTabStrip.h"

#include <QProxyStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <algorithm>

namespace editor {
namespace {

// The desktop's style with less space beside each caption, so that "P1" to "P9" fit.
class CompactTabStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    return metric == PM_TabBarTabHSpace ? 4 : QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

SlotTabStrip::SlotTabStrip(QWidget* parent) : QTabBar(parent) {
  setUsesScrollButtons(false);
  setExpanding(false);
  setDrawBase(false);
  setElideMode(Qt::ElideNone);
  // A click on a tab takes the keyboard focus, as the desktop's tab strips do, so that
  // Ctrl+Tab and the arrow keys work right after it, also when the focus was in a field.
  setFocusPolicy(Qt::StrongFocus);
  auto* style = new CompactTabStyle;
  style->setParent(this);
  setStyle(style);
}

QSize SlotTabStrip::tabSizeHint(int index) const {
  return QSize(width() / std::max(count(), 1), QTabBar::tabSizeHint(index).height());
}

void SlotTabStrip::paintEvent(QPaintEvent* event) {
  DrawPane(rect());
  QTabBar::paintEvent(event);
  // The style lets the chosen tab reach down into the pane, which in a tab widget would
  // lie outside the tab bar; the pane is drawn again over that part.
  DrawPane(rect().adjusted(0, tabRect(0).height(), 0, 0));
}

void SlotTabStrip::DrawPane(const QRect& clip) {
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.shape = shape();
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  frame.rect = rect().adjusted(0, tabRect(0).height() - overlap, 0, 0);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  QStylePainter painter(this);
  painter.setClipRect(clip);
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

}  // namespace editor
