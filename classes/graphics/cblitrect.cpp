/*
 * Works out the block to copy between two surfaces that rectangles place in one space, then copies
 * it row by row. The constructor turns each rectangle into 64-bit half-open extents, shrinks each
 * by its own clip and intersects the two. It stores the overlap as offsets from each rectangle's
 * origin, or leaves the blit invalid when nothing is left. CopySurfaceRect checks the block
 * against both surfaces' real sizes and copies it under the surfaces' locks, including a surface
 * copied onto itself.
 */
#include "classes/graphics/cblitrect.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

// Half-open extents in 64 bits, so that no rectangle near the int32 limits wraps.
struct Span {
  int64_t left, top, right, bottom;
};

Span ToSpan(const IRect& rect) {
  // Right and bottom are one past the last pixel: x 10 with width 5 spans 10 up to 15.
  return {rect.GetX(), rect.GetY(), int64_t{rect.GetX()} + rect.GetWidth(),
          int64_t{rect.GetY()} + rect.GetHeight()};
}

// The clip is relative to the rectangle's own origin and only ever shrinks it.
Span ApplyClip(Span span, const IRect* clip) {
  if (!clip) return span;
  const Span c = ToSpan(*clip);
  const int64_t originX = span.left, originY = span.top;
  // A rectangle at x 100 with a clip at x 5, width 20 keeps 105 to 125, as far as the rectangle
  // reaches.
  span.left = std::max(span.left, originX + c.left);
  span.top = std::max(span.top, originY + c.top);
  span.right = std::min(span.right, originX + c.right);
  span.bottom = std::min(span.bottom, originY + c.bottom);
  return span;
}

}  // namespace

CBlitRect::CBlitRect(const IRect& source, const IRect& destination, const IRect* sourceClip,
                     const IRect* destinationClip) {
  const Span a = ApplyClip(ToSpan(source), sourceClip);
  const Span b = ApplyClip(ToSpan(destination), destinationClip);
  const Span overlap{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
  // Fewer than one pixel either way, inverted extents included, leaves every field at 0 and valid
  // false.
  if (overlap.right - overlap.left < 1 || overlap.bottom - overlap.top < 1) return;
  // A source at 50, a destination at 0 and an overlap from 50 give srcX 0 and dstX 50.
  srcX = static_cast<int32_t>(overlap.left - source.GetX());
  srcY = static_cast<int32_t>(overlap.top - source.GetY());
  dstX = static_cast<int32_t>(overlap.left - destination.GetX());
  dstY = static_cast<int32_t>(overlap.top - destination.GetY());
  width = static_cast<int32_t>(overlap.right - overlap.left);
  height = static_cast<int32_t>(overlap.bottom - overlap.top);
  valid = true;
}

namespace {

bool BlockInside(const ISurface& surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  // 64-bit sums keep an offset plus a width from wrapping before the comparison.
  return x >= 0 && y >= 0 && int64_t{x} + width <= surface.GetWidth() &&
         int64_t{y} + height <= surface.GetHeight();
}

}  // namespace

bool CopySurfaceRect(ISurface* destination, ISurface* source, const CBlitRect& blit) {
  if (!destination || !source || !blit.IsValid()) return true;
  // Only 32-bit pixels are copied, and the row arithmetic below assumes 4 bytes each.
  if (destination->GetBytesPerPixel() != 4 || source->GetBytesPerPixel() != 4) return true;
  if (!BlockInside(*source, blit.srcX, blit.srcY, blit.width, blit.height) ||
      !BlockInside(*destination, blit.dstX, blit.dstY, blit.width, blit.height))
    return true;
  // A surface that is both ends is locked only once.
  const bool same = destination == source;
  destination->Lock();
  if (!same) source->Lock();
  const size_t rowBytes = static_cast<size_t>(blit.width) * 4;
  bool failed = false;
  // A block copied downwards within one surface goes bottom-up, so no row is read
  // after it was overwritten.
  const bool bottomUp = same && blit.dstY > blit.srcY;
  for (int32_t n = 0; n < blit.height; ++n) {
    // With height 3, bottom-up order copies rows 2, 1, 0.
    const int32_t i = bottomUp ? blit.height - 1 - n : n;
    uint8_t* to = destination->GetRow(blit.dstY + i);
    const uint8_t* from = source->GetRow(blit.srcY + i);
    if (!to || !from) {
      // A missing row stops the copy, keeping the rows already written, and both surfaces are
      // still unlocked.
      failed = true;
      break;
    }
    // memmove: a surface copied onto itself may overlap.
    std::memmove(to + static_cast<size_t>(blit.dstX) * 4, from + static_cast<size_t>(blit.srcX) * 4,
                 rowBytes);
  }
  if (!same) source->Unlock();
  destination->Unlock();
  // True when a row could not be got; false after a full copy.
  return failed;
}

}  // namespace velmora
