/*
 * Implements the edits and the copy over locked rows. ForEachPixel runs a per-pixel lambda row by
 * row and asks the stop before each row, with that row's byte count. EditPixels chooses the lambda
 * by pixel size and edit, and CopySurface copies only each row's pixel bytes.
 */
#include "classes/graphics/surfaceedit.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

// Clamps a sum to a byte: 200 + 100 gives 255.
uint8_t Saturate(uint32_t value) {
  return static_cast<uint8_t>(std::min<uint32_t>(value, 255));
}

// Applies `edit` to each pixel of every row, until `stop` says end: `pixel` is the first
// of its bytes.
template <typename Edit>
void ForEachPixel(ISurface& surface, int32_t bytesPerPixel, RowStop& stop, Edit edit) {
  const int32_t width = surface.GetWidth();
  const uint64_t rowBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(bytesPerPixel);
  // The stop is asked before a row is touched, so each row is either edited whole or left
  // untouched.
  for (int32_t y = 0; y < surface.GetHeight() && !stop.Row(rowBytes); ++y) {
    uint8_t* pixel = surface.GetRow(y);
    for (int32_t x = 0; x < width; ++x, pixel += bytesPerPixel) edit(pixel);
  }
}

void EditColourPixels(ISurface& surface, PixelEdit edit, uint32_t colour, RowStop& stop) {
  // The colour is split low byte first, so channel[0] is blue and channel[3] alpha, matching the
  // pixel's byte order.
  const uint8_t channel[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
  switch (edit) {
    case PixelEdit::kNegative:
      ForEachPixel(surface, 4, stop, [](uint8_t* p) {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
      });
      break;
    case PixelEdit::kAdd:
      ForEachPixel(surface, 4, stop, [&channel](uint8_t* p) {
        for (int i = 0; i < 4; ++i) p[i] = Saturate(uint32_t{p[i]} + channel[i]);
      });
      break;
    case PixelEdit::kMultiply:
      ForEachPixel(surface, 4, stop, [&channel](uint8_t* p) {
        // Scales by the colour byte over 256: 200 with a byte of 128 gives 100.
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((uint32_t{p[i]} * channel[i]) >> 8);
      });
      break;
  }
}

}  // namespace

bool EditPixels(ISurface& surface, PixelEdit edit, uint32_t colour, RowStop* stop) {
  // Without a stop, a RowStop with no check stands in, and it never ends the work.
  RowStop never;
  RowStop& rows = stop ? *stop : never;
  surface.Lock();
  // A null first row after locking means the rows cannot be addressed.
  if (!surface.GetRow(0)) {
    surface.Unlock();
    return true;
  }
  if (surface.GetBytesPerPixel() == 4) {
    EditColourPixels(surface, edit, colour, rows);
  } else if (edit == PixelEdit::kAdd) {
    // An 8-bit pixel is all alpha: of the three edits only adding reaches it.
    const uint8_t alpha = static_cast<uint8_t>(colour >> 24);
    ForEachPixel(surface, 1, rows, [alpha](uint8_t* p) { *p = Saturate(uint32_t{*p} + alpha); });
  }
  surface.Unlock();
  // Other pixel sizes, and negative or multiply on 8-bit pixels, change nothing but still answer
  // false.
  return false;
}

std::shared_ptr<ISurface> CopySurface(ISurfaceFactory& factory, ISurface& source, RowStop* stop) {
  source.Lock();
  std::shared_ptr<ISurface> copy = source.GetRow(0) ? factory.Create() : nullptr;
  // A nonzero Init result counts as failure and drops the copy.
  if (copy && copy->Init(source.GetWidth(), source.GetHeight(), source.GetPixelBits(), 0)) copy.reset();
  if (copy) {
    copy->Lock();
    // Each back-end has its own row gaps: only the pixels of a row are copied.
    const size_t rowBytes =
        static_cast<size_t>(source.GetWidth()) * static_cast<size_t>(source.GetBytesPerPixel());
    bool complete = true;
    for (int32_t y = 0; y < source.GetHeight() && complete; ++y) {
      // Stopped before a row, the partly filled copy is dropped rather than returned.
      if (stop && stop->Row(rowBytes)) {
        complete = false;
        break;
      }
      uint8_t* to = copy->GetRow(y);
      complete = to != nullptr;
      if (complete) std::memcpy(to, source.GetRow(y), rowBytes);
    }
    copy->Unlock();
    if (!complete) copy.reset();
  }
  source.Unlock();
  return copy;
}

}  // namespace velmora
