/*
 * Fills a font property from a script block's parameter map, writes it to and reads it from the
 * save archive under fixed per-field ids, and clamps its distance fields. Each parameter reader in
 * the unnamed namespace looks its key up once and leaves the field alone when the key is absent,
 * so ApplyParameters changes only what a block names. ApplyParameters and Load both end with
 * HoldDistancesWithinTheBound, so values from a script and values from an archive pass the same
 * clamp.
 */
#include "classes/text/cfontproperty.h"

#include <algorithm>
#include <utility>

#include "classes/base/clong32.h"
#include "classes/layer/layerparams.h"
#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

using Params = CScriptParams;

// Returns null when the key is absent, so callers can tell a missing parameter from one that is
// present with any text, even empty; otherwise it points at the stored value.
const std::string* Find(const Params& params, const char* key) {
  const auto found = params.find(key);
  return found == params.end() ? nullptr : &found->second;
}

void ReadDecimal(const Params& params, const char* key, int32_t& field) {
  if (const std::string* v = Find(params, key)) field = Atoi32(*v);
}

void ReadSwitch(const Params& params, const char* key, bool& field) {
  // The switch is on when Atoi32 gives a nonzero result and off when it gives zero.
  if (const std::string* v = Find(params, key)) field = Atoi32(*v) != 0;
}

// The first word of `words` that equals `text` gives the field its value; other texts
// leave it alone.
void ReadWord(const Params& params, const char* key,
              std::initializer_list<std::pair<const char*, int32_t>> words, int32_t& field) {
  const std::string* v = Find(params, key);
  if (!v) return;
  for (const auto& [word, value] : words) {
    if (*v == word) {
      field = value;
      return;
    }
  }
}

int32_t StyleBits(const std::string& list) {
  static const std::pair<const char*, int32_t> kWords[] = {
      {"single", CTextProperty::STYLE_SINGLE},
      {"shadow", CTextProperty::STYLE_SHADOW},
      {"outline", CTextProperty::STYLE_OUTLINE},
      {"bold", CTextProperty::STYLE_BOLD},
      {"italic", CTextProperty::STYLE_ITALIC},
      {"underline", CTextProperty::STYLE_UNDERLINE},
      {"strikeout", CTextProperty::STYLE_STRIKEOUT},
      {"outline_shadow", CTextProperty::STYLE_SHADOW | CTextProperty::STYLE_OUTLINE},
  };
  int32_t bits = 0;
  size_t start = 0;
  // The `<=` lets the segment after the last comma be read too: for "bold,italic" the words are
  // "bold" (0 to 4) and "italic" (5 to 11), then start becomes 12 and the loop ends. An empty list
  // yields one empty word, which matches nothing, so the result is 0; a trailing comma likewise
  // adds an empty word that matches nothing.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string word = list.substr(start, end - start);
    // An unknown word adds nothing, a repeated word ORs the same bit again, and "outline_shadow"
    // sets two bits at once.
    for (const auto& [name, value] : kWords) {
      if (word == name) {
        bits |= value;
        break;
      }
    }
    start = end + 1;
  }
  return bits;
}

}  // namespace

void CFontProperty::ApplyParameters(const Params& params) {
  // Each entry pairs a parameter key with the address of the field it overwrites; a key absent
  // from params leaves its field untouched.
  for (auto [key, field] : {std::pair<const char*, int32_t*>{"left", &left},
                            {"top", &top},
                            {"width", &width},
                            {"height", &height},
                            {"entirealpha", &entirealpha},
                            {"entireanchorx", &entireanchorx},
                            {"entireanchory", &entireanchory},
                            {"entirerotate", &entirerotate},
                            {"alpha", &alpha},
                            {"rotate", &rotate}}) {
    ReadDecimal(params, key, *field);
  }
  // Sizes are bytes: 300 is stored as 44.
  if (const std::string* v = Find(params, "size")) size = static_cast<uint8_t>(Atoi32(*v));
  if (const std::string* v = Find(params, "rubysize")) rubysize = static_cast<uint8_t>(Atoi32(*v));
  for (auto [key, field] : {std::pair<const char*, int32_t*>{"spacetop", &spacetop},
                            {"spacemiddle", &spacemiddle},
                            {"spacebottom", &spacebottom},
                            {"kerning", &kerning},
                            {"rubykerning", &rubykerning}}) {
    ReadDecimal(params, key, *field);
  }
  for (auto [key, field] : {std::pair<const char*, int32_t*>{"entirexscale", &entirexscale},
                            {"entireyscale", &entireyscale},
                            {"xscale", &xscale},
                            {"yscale", &yscale}}) {
    // Scales are given in percent and go through PercentTo16_16 before they are stored.
    if (const std::string* v = Find(params, key)) *field = PercentTo16_16(Atoi32(*v));
  }
  for (auto [key, field] : {std::pair<const char*, uint32_t*>{"color", &color},
                            {"shadowcolor", &shadowcolor},
                            {"outlinecolor", &outlinecolor}}) {
    // Base 16 takes an optional "0x"; text that is no number gives 0.
    if (const std::string* v = Find(params, key)) *field = StrToULong32(v->c_str(), nullptr, 16);
  }
  if (const std::string* v = Find(params, "face")) face = *v;
  if (const std::string* v = Find(params, "rubyface")) rubyface = *v;
  ReadSwitch(params, "anchorcenter", anchorcenter);
  ReadSwitch(params, "visible", visible);
  ReadSwitch(params, "vertical", vertical);
  ReadSwitch(params, "hung", hung);
  ReadWord(params, "layermode", {{"normal", 0}, {"add", 1}, {"screen", 4}, {"multiply", 2}}, layermode);
  ReadWord(
      params, "align",
      {{"left", ALIGN_LEFT}, {"center", ALIGN_CENTER}, {"right", ALIGN_RIGHT}, {"equalize", ALIGN_EQUALIZE}},
      align);
  // The bits are OR-ed in, so a style parameter can add bits but never clear ones already set.
  if (const std::string* v = Find(params, "style")) style |= StyleBits(*v);
  // Runs last, after every field has been written, so any distance this call set is clamped before
  // anything reads it.
  HoldDistancesWithinTheBound();
}

void CFontProperty::Save(CSerializer& into) const {
  // Load reads each field back under the same id used here; a field whose id differs between the
  // two sides is not found on load and keeps its previous value.
  into.Write(left, 3);
  into.Write(top, 4);
  into.Write(width, 5);
  into.Write(height, 6);
  into.Write(entirealpha, 10);
  into.Write(entireanchorx, 7);
  into.Write(entireanchory, 8);
  into.Write(anchorcenter, 9);
  into.Write(entirexscale, 11);
  into.Write(entireyscale, 12);
  into.Write(entirerotate, 13);
  into.Write(layermode, 14);
  into.Write(visible, 15);
  into.Write(alpha, 16);
  into.Write(xscale, 17);
  into.Write(yscale, 18);
  into.Write(rotate, 19);
  into.Write(face, 1);
  into.Write(rubyface, 2);
  into.Write(size, 20);
  into.Write(rubysize, 21);
  into.Write(spacetop, 22);
  into.Write(spacemiddle, 23);
  into.Write(spacebottom, 24);
  into.Write(kerning, 33);
  into.Write(rubykerning, 34);
  into.Write(color, 25);
  into.Write(shadowcolor, 26);
  into.Write(outlinecolor, 27);
  into.Write(align, 28);
  into.Write(style, 29);
  into.Write(vertical, 30);
  into.Write(hung, 31);
}

void CFontProperty::Load(CSerializer& from) {
  from.Read(left, 3);
  from.Read(top, 4);
  from.Read(width, 5);
  from.Read(height, 6);
  from.Read(entirealpha, 10);
  from.Read(entireanchorx, 7);
  from.Read(entireanchory, 8);
  from.Read(anchorcenter, 9);
  from.Read(entirexscale, 11);
  from.Read(entireyscale, 12);
  from.Read(entirerotate, 13);
  from.Read(layermode, 14);
  from.Read(visible, 15);
  from.Read(alpha, 16);
  from.Read(xscale, 17);
  from.Read(yscale, 18);
  from.Read(rotate, 19);
  from.Read(face, 1);
  from.Read(rubyface, 2);
  from.Read(size, 20);
  from.Read(rubysize, 21);
  from.Read(spacetop, 22);
  from.Read(spacemiddle, 23);
  from.Read(spacebottom, 24);
  from.Read(kerning, 33);
  from.Read(rubykerning, 34);
  from.Read(color, 25);
  from.Read(shadowcolor, 26);
  from.Read(outlinecolor, 27);
  from.Read(align, 28);
  from.Read(style, 29);
  from.Read(vertical, 30);
  from.Read(hung, 31);
  // Clamps after reading, because an archive's numbers may lie outside the range the layout can
  // add up.
  HoldDistancesWithinTheBound();
}

void CFontProperty::HoldDistancesWithinTheBound() {
  // Clamps into the range from -kMaxDistance to kMaxDistance (65536): 100000 becomes 65536 and
  // -70000 becomes -65536. Alphas, rotations, scales, sizes and colours are not in this list and
  // are left as they are.
  for (int32_t* distance : {&left, &top, &width, &height, &entireanchorx, &entireanchory, &spacetop,
                            &spacemiddle, &spacebottom, &kerning, &rubykerning})
    *distance = std::clamp(*distance, -kMaxDistance, kMaxDistance);
}

}  // namespace velmora
