/*
 * Keeps the rectangle's six values in step under the rules right = x + width - 1 and bottom = y +
 * height - 1. Each setter changes one value and recomputes its partner, choosing by keepSize which
 * partner that is.
 */
#include "classes/geometry/crect.h"

namespace velmora {

CRect::CRect(int32_t x, int32_t y, int32_t a, int32_t b, bool asSize) : x_(x), y_(y) {
  if (asSize) {
    width_ = a;
    height_ = b;
    // x 10 with width 5 gives right 14, and width 0 gives right 9, one left of x.
    right_ = x + a - 1;
    bottom_ = y + b - 1;
  } else {
    right_ = a;
    bottom_ = b;
    // Right 14 from x 10 gives width 5, and a right edge left of x gives a width of 0 or less.
    width_ = a - x + 1;
    height_ = b - y + 1;
  }
}

void CRect::SetLeft(int32_t v, bool keepSize) {
  x_ = v;
  if (keepSize)
    right_ = v + width_ - 1;
  else
    width_ = right_ - v + 1;
}

void CRect::SetTop(int32_t v, bool keepSize) {
  y_ = v;
  if (keepSize)
    bottom_ = v + height_ - 1;
  else
    height_ = bottom_ - v + 1;
}

void CRect::SetRight(int32_t v, bool keepSize) {
  right_ = v;
  if (keepSize)
    x_ = v - width_ + 1;
  else
    width_ = v - x_ + 1;
}

void CRect::SetBottom(int32_t v, bool keepSize) {
  bottom_ = v;
  if (keepSize)
    y_ = v - height_ + 1;
  else
    height_ = v - y_ + 1;
}

void CRect::SetWidth(int32_t w) {
  width_ = w;
  right_ = x_ + w - 1;
}

void CRect::SetHeight(int32_t h) {
  height_ = h;
  bottom_ = y_ + h - 1;
}

}  // namespace velmora
