#pragma once
// The font of the window's client area: Arial 8.25 pt; where Arial is missing, the nearest
// sans-serif font stands in.

#include <QFont>

namespace editor {

QFont ClientFont();

}  // namespace editor
