#pragma once
// The desktop's style for a drop-down list, with a narrower arrow button and no padding
// before the text, so that the longest person entry shows whole in the list's fixed width.

#include <QProxyStyle>

namespace editor {

class CompactListStyle : public QProxyStyle {
  Q_OBJECT

public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
};

}  // namespace editor
