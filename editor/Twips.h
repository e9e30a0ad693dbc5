#pragma once
// The window's geometry is laid out in twips (1/1440 inch); 15 twips make one
// device-independent pixel, so the layout scales with the screen as Qt scales pixels.

#include <QRect>

namespace editor {

inline constexpr int TwipsPerPixel = 15;

constexpr int Pixels(int twips) { return twips / TwipsPerPixel; }

constexpr QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

}  // namespace editor
