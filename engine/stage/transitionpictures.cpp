/*
 * Builds the mask of a rule wipe for each frame, and tiles pictures across surfaces. WriteRuleMask
 * turns level and vague into a 256-entry table through RuleMaskValue. It then maps the first byte
 * of each rule pixel through that table into the mask. TileSurface copies source rows cyclically
 * and repeats each one across the destination row.
 */
#include "engine/stage/transitionpictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace velmora {

uint8_t RuleMaskValue(int32_t rule, int32_t level, int32_t vague) {
  // 64-bit, so that script values near the int32 ends cannot overflow.
  const int64_t low = static_cast<int64_t>(level) - vague;
  const int64_t high = static_cast<int64_t>(level) + vague;
  if (rule <= low) return 255;
  if (rule >= high) return 0;
  // Only reached with vague > 0; the factor is a float, as the formula has it.
  const float factor = 256.0f / static_cast<float>(2 * static_cast<int64_t>(vague));
  const float value = std::floor(static_cast<float>(high - rule) * factor);
  // Clamped so the narrowing cast to uint8_t always gets a value in 0..255.
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

void WriteRuleMask(ISurface& mask, ISurface& rule, int32_t level, int32_t vague) {
  const int32_t bits = mask.GetPixelBits();
  if (bits != ISurface::PIXEL_A8 && bits != ISurface::PIXEL_A8R8G8B8) return;
  // One value per rule level, computed once a frame.
  std::array<uint8_t, 256> table;
  for (int32_t j = 0; j < 256; ++j) table[j] = RuleMaskValue(j, level, vague);
  // Only the overlap is written; mask pixels beyond the rule keep their earlier values.
  const int32_t width = std::min(mask.GetWidth(), rule.GetWidth());
  const int32_t height = std::min(mask.GetHeight(), rule.GetHeight());
  const int32_t ruleStep = rule.GetBytesPerPixel();
  mask.Lock();
  rule.Lock();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = mask.GetRow(y);
    const uint8_t* in = rule.GetRow(y);
    if (!out || !in) continue;
    // A one-byte rule is indexed directly, and wider rule pixels use their first byte. A 32-bit
    // mask gets only byte 3, so its colour bytes stay as they were.
    if (bits == ISurface::PIXEL_A8 && ruleStep == 1) {
      for (int32_t x = 0; x < width; ++x) out[x] = table[in[x]];
    } else if (bits == ISurface::PIXEL_A8) {
      for (int32_t x = 0; x < width; ++x) out[x] = table[in[x * ruleStep]];
    } else {
      for (int32_t x = 0; x < width; ++x) out[x * 4 + 3] = table[in[x * ruleStep]];
    }
  }
  rule.Unlock();
  mask.Unlock();
}

void TileSurface(ISurface* destination, ISurface* source) {
  if (!destination || !source || source->GetWidth() < 1 || source->GetHeight() < 1) return;
  const size_t sourceBytes = static_cast<size_t>(source->GetWidth()) * source->GetBytesPerPixel();
  const size_t rowBytes = static_cast<size_t>(destination->GetWidth()) * destination->GetBytesPerPixel();
  destination->Lock();
  source->Lock();
  for (int32_t y = 0, sy = 0; y < destination->GetHeight(); ++y) {
    uint8_t* out = destination->GetRow(y);
    const uint8_t* in = source->GetRow(sy);
    if (out && in) {
      // The last copy is cut at the row's end: a 100-byte source row across a 250-byte row copies
      // 100, then 100, then 50.
      for (size_t done = 0; done < rowBytes; done += sourceBytes)
        std::memcpy(out + done, in, std::min(sourceBytes, rowBytes - done));
    }
    if (++sy == source->GetHeight()) sy = 0;
  }
  source->Unlock();
  destination->Unlock();
}

}  // namespace velmora
