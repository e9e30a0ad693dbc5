#include "editor/SlotTabStrip.h"

#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <algorithm>

namespace editor {

SlotTabStrip::SlotTabStrip(QWidget* parent) : QTabBar(parent) {
  setUsesScrollButtons(false);
  setExpanding(false);
  setDrawBase(false);
  setElideMode(Qt::ElideNone);
  // A click on a tab takes the keyboard focus, as the desktop's tab strips do, so that
  // Ctrl+Tab and the arrow keys work right after it, also when the focus was in a field.
  setFocusPolicy(Qt::StrongFocus);
}

QSize SlotTabStrip::tabSizeHint(int index) const {
  return QSize(width() / std::max(count(), 1), QTabBar::tabSizeHint(index).height());
}

void SlotTabStrip::paintEvent(QPaintEvent*) {
  DrawPane(rect());
  QStylePainter painter(this);
  // The chosen tab last, as it overlaps its neighbours.
  for (int index = 0; index < count(); ++index)
    if (index != currentIndex()) DrawTab(painter, index);
  if (currentIndex() >= 0) DrawTab(painter, currentIndex());
  painter.end();
  // The style lets the chosen tab reach down into the pane, which in a tab widget would
  // lie outside the tab bar; the pane is drawn again over that part.
  DrawPane(rect().adjusted(0, tabRect(0).height(), 0, 0));
}

// The style draws the tab without its caption: the room a style keeps beside a caption
// is more than a 20-px tab has, and a style inside a proxy style (as qt6ct sets one) asks
// that proxy, not this strip's, how much it is, so the caption would be cut to slivers.
void SlotTabStrip::DrawTab(QPainter& painter, int index) {
  QStyleOptionTab tab;
  initStyleOption(&tab, index);
  const QRect captionArea = CaptionArea(tab);
  const QString caption = tab.text;
  tab.text.clear();
  style()->drawControl(QStyle::CE_TabBarTab, &tab, &painter, this);
  style()->drawItemText(&painter, captionArea, Qt::AlignCenter, tab.palette, tab.state & QStyle::State_Enabled, caption,
                        QPalette::WindowText);
}

QRect SlotTabStrip::CaptionArea(const QStyleOptionTab& tab) const {
  const QRect styleText = style()->subElementRect(QStyle::SE_TabBarTabText, &tab, this);
  return QRect(tab.rect.left(), styleText.top(), tab.rect.width(), styleText.height());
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
