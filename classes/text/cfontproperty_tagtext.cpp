// The text property written as the font tag that sets it.
#include <string>

#include "classes/string/mbstring.h"
#include "classes/string/splitescape.h"
#include "classes/text/cfontproperty.h"

namespace velmora {
namespace {

// Appends ",key,value" with the value unescaped; it carries numbers, hexadecimal colours and fixed
// words, and the style list arrives with its backslash-comma joins already in place.
void AddEntry(std::string& text, const char* key, const std::string& value) {
  text += ',';
  text += key;
  text += ',';
  text += value;
}

// A text the player or a save chose, escaped as a block's value is, so that a face
// name with a comma or a backslash reads back as itself through the tag tag.
void AddText(std::string& text, const char* key, const std::string& value) {
  text += ',';
  text += key;
  text += ',';
  AppendEscapedForSplit(text, value, ',', '\\');
}

void AddNumber(std::string& text, const char* key, int32_t value) {
  AddEntry(text, key, ToString(value));
}

void AddColor(std::string& text, const char* key, uint32_t color) {
  // The colour is cast to int for FormatHex; ApplyParameters reads it back in base 16.
  AddEntry(text, key, FormatHex(static_cast<int>(color), true, true));
}

// This is the inverse of the layer mode words ApplyParameters accepts; any other mode gives null,
// and ToTagText then leaves the layermode entry out.
const char* LayerModeWord(int32_t mode) {
  switch (mode) {
    case 0:
      return "normal";
    case 1:
      return "add";
    case 2:
      return "multiply";
    case 4:
      return "screen";
    default:
      return nullptr;
  }
}

const char* AlignWord(int32_t align) {
  static const char* const kWords[] = {"left", "center", "right", "equalize"};
  // The word is looked up by the alignment value 0 to 3; any value outside that range gives null,
  // and the align entry is left out.
  return align >= 0 && align < 4 ? kWords[align] : nullptr;
}

std::string StyleWords(int32_t style) {
  static const char* const kWords[] = {"single", "shadow",    "outline",  "bold",
                                       "italic", "underline", "strikeout"};
  std::string words;
  // Bit n names kWords[n], so bits 7 and above are dropped: style 10 (bits 1 and 3) gives
  // "shadow\,bold". With no bit set the result is empty.
  for (int bit = 0; bit < 7; ++bit) {
    if ((style & (1 << bit)) == 0) continue;
    if (!words.empty()) words += "\\,";
    words += kWords[bit];
  }
  return words;
}

}  // namespace

std::string CFontProperty::ToTagText() const {
  // A property with left 10 and top 20 starts as "font,left,10,top,20,". Every key written here is
  // one that ApplyParameters reads.
  std::string text = "font";
  AddNumber(text, "left", left);
  AddNumber(text, "top", top);
  AddNumber(text, "width", width);
  AddNumber(text, "height", height);
  AddNumber(text, "entirealpha", entirealpha);
  AddNumber(text, "entireanchorx", entireanchorx);
  AddNumber(text, "entireanchory", entireanchory);
  AddNumber(text, "entirerotate", entirerotate);
  AddNumber(text, "alpha", alpha);
  AddNumber(text, "rotate", rotate);
  AddNumber(text, "size", size);
  AddNumber(text, "rubysize", rubysize);
  AddNumber(text, "spacetop", spacetop);
  AddNumber(text, "spacemiddle", spacemiddle);
  AddNumber(text, "spacebottom", spacebottom);
  AddNumber(text, "kerning", kerning);
  AddNumber(text, "rubykerning", rubykerning);
  AddNumber(text, "entirexscale", FixedToHundredths(entirexscale));
  AddNumber(text, "entireyscale", FixedToHundredths(entireyscale));
  AddNumber(text, "xscale", FixedToHundredths(xscale));
  AddNumber(text, "yscale", FixedToHundredths(yscale));
  AddColor(text, "color", color);
  AddColor(text, "shadowcolor", shadowcolor);
  AddColor(text, "outlinecolor", outlinecolor);
  AddText(text, "face", face);
  AddText(text, "rubyface", rubyface);
  // Switches print as 1 or 0, which ReadSwitch reads back as on and off.
  AddNumber(text, "anchorcenter", anchorcenter ? 1 : 0);
  AddNumber(text, "visible", visible ? 1 : 0);
  AddNumber(text, "vertical", vertical ? 1 : 0);
  AddNumber(text, "hung", hung ? 1 : 0);
  if (const char* mode = LayerModeWord(layermode)) AddEntry(text, "layermode", mode);
  if (const char* word = AlignWord(align)) AddEntry(text, "align", word);
  // This entry is written even when no bit is set, as "style," followed by an empty value.
  AddEntry(text, "style", StyleWords(style));
  return text;
}

}  // namespace velmora
