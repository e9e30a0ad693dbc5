/*
 * Builds the client-area font: Arial at 8.25 points, hinted sans-serif for fallback.
 */
#include "editor/ClientFont.h"

namespace editor {

QFont ClientFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8.25);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace editor
