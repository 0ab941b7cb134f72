/*
 * Sets a display object's position, opacity, anchor, rotation, scale, mirroring, visibility, clip
 * and blend mode from the textual values of a script tag's parameters, touching only the keys
 * present; scales go from percent to 16.16 fixed point.
 */
#include "classes/layer/layerparams.h"

#include <vector>

#include "classes/base/clong32.h"
#include "classes/base/int32convert.h"
#include "classes/string/mbstring.h"

namespace velmora {
namespace {

using Params = CScriptParams;

const std::string* Find(const Params& params, const char* key) {
  auto found = params.find(key);
  return found == params.end() ? nullptr : &found->second;
}

bool AsSwitch(const std::string& value) {
  // Any value other than exactly "0", including an empty one or "false", turns the switch on.
  return value != "0";
}

// "x,y,width,height"; false unless there are exactly four pieces and the size is not
// negative (a negative size names no part of a picture).
bool ParseClip(const std::string& value, CRect& clip) {
  std::vector<std::string> pieces;
  Split(value.c_str(), pieces, ",");
  if (pieces.size() != 4) return false;
  const int64_t x = Atoi32(pieces[0]);
  const int64_t y = Atoi32(pieces[1]);
  const int64_t width = Atoi32(pieces[2]);
  const int64_t height = Atoi32(pieces[3]);
  // A zero size still passes: x = 10 with width 0 gives a right edge of 9, one left of the start.
  if (width < 0 || height < 0) return false;
  // Built from corners so that no edge overflows on the way.
  clip = CRect(static_cast<int32_t>(x), static_cast<int32_t>(y), ClampToInt32(x + width - 1),
               ClampToInt32(y + height - 1), false);
  return true;
}

}  // namespace

int32_t PercentTo16_16(int32_t percent) {
  // Splitting at the hundreds keeps the exact part apart from the rounded one; -250 gives -2 *
  // 65536 plus -50 * 65536 / 100 = -32768, so -163840, because / and % both truncate toward zero.
  const int64_t whole = static_cast<int64_t>(percent / 100) * 65536;
  const int64_t fraction = static_cast<int64_t>(percent % 100) * 65536 / 100;
  // From 3276800 upward the sum passes the int32 maximum and is clamped.
  return ClampToInt32(whole + fraction);
}

void ApplyLayerParams(const std::shared_ptr<IDisplayObject>& target, const Params& params) {
  if (!target) return;
  IDisplayObject& object = *target;
  if (const std::string* v = Find(params, "left")) object.SetX(Atoi32(*v));
  if (const std::string* v = Find(params, "top")) object.SetY(Atoi32(*v));
  if (const std::string* v = Find(params, "alpha")) object.SetAlpha(Atoi32(*v));
  if (const std::string* v = Find(params, "anchorx")) object.SetAnchorX(Atoi32(*v));
  if (const std::string* v = Find(params, "anchory")) object.SetAnchorY(Atoi32(*v));
  if (const std::string* v = Find(params, "rotate")) object.SetRotate(Atoi32(*v));
  if (const std::string* v = Find(params, "xscale")) object.SetXScale(PercentTo16_16(Atoi32(*v)));
  if (const std::string* v = Find(params, "yscale")) object.SetYScale(PercentTo16_16(Atoi32(*v)));
  if (const std::string* v = Find(params, "reversex")) object.SetReverseX(AsSwitch(*v));
  if (const std::string* v = Find(params, "reversey")) object.SetReverseY(AsSwitch(*v));
  if (const std::string* v = Find(params, "visible")) object.SetVisible(AsSwitch(*v));
  CRect clip;
  // A clip that fails to parse leaves the object's current clip as it was.
  if (const std::string* v = Find(params, "clip"); v && ParseClip(*v, clip)) object.SetClip(clip);
  if (const std::string* v = Find(params, "layermode")) {
    static const std::pair<const char*, int32_t> kModes[] = {{"normal", IDisplayObject::BLEND_NORMAL},
                                                             {"add", IDisplayObject::BLEND_ADD},
                                                             {"screen", IDisplayObject::BLEND_SCREEN},
                                                             {"multiply", IDisplayObject::BLEND_MULTIPLY}};
    // Matching is exact and case-sensitive; a word not in the table leaves the current blend mode.
    for (const auto& [word, mode] : kModes) {
      if (*v == word) {
        object.SetBlendMode(mode);
        break;
      }
    }
  }
}

}  // namespace velmora
