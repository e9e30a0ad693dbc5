#include "editor/CompactListStyle.h"

#include <QStyleOptionComplex>

namespace editor {
namespace {

constexpr int FrameWidth = 2;   // the list's border, left and right
constexpr int ArrowWidth = 12;  // room for the arrow: the 7-px glyph and a little space

}  // namespace

QRect CompactListStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                       const QWidget* widget) const {
  QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
  if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField)) return rect;

  // Laid out left to right within the border, then mirrored for right-to-left.
  const QRect inside = option->rect.adjusted(FrameWidth, 0, -FrameWidth, 0);
  if (part == SC_ComboBoxArrow) {
    rect.setLeft(inside.right() - ArrowWidth + 1);
    rect.setRight(inside.right());
  } else {
    rect.setLeft(inside.left());
    rect.setRight(inside.right() - ArrowWidth);
  }
  return visualRect(option->direction, option->rect, rect);
}

}  // namespace editor
