#pragma once
// The tab strip tbsOptions: the nine slot tabs side by side along its top edge, sharing
// its width so that all show at once, and below them the frame that encloses the panel
// of the chosen slot.

#include <QTabBar>

class QStyleOptionTab;

namespace editor {

class SlotTabStrip : public QTabBar {
  Q_OBJECT

public:
  explicit SlotTabStrip(QWidget* parent);

protected:
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  void paintEvent(QPaintEvent* event) override;

private:
  // The frame that encloses the panels, below the tabs, drawn within `clip`.
  void DrawPane(const QRect& clip);
  // One tab: its shape by the style, its caption centred across the whole tab.
  void DrawTab(QPainter& painter, int index);
  // Where the caption of `tab` goes: the tab's width, at the height the style gives text.
  QRect CaptionArea(const QStyleOptionTab& tab) const;
};

}  // namespace editor
