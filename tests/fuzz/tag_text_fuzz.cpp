// Any bytes as a block's command, keys and values, and as a text property's faces: the
// tag text that the listings store for scripts must read back through the tag tag as
// exactly what was listed, or, for a block, be one that the load's filter knows cannot
// (ReadsBackFromTagText); a property's text never reads back as another tag or key.
//
// The input is a list of texts, each a length byte and that many bytes (the last one
// cut where the input ends): the command, then keys and values in turn, a key without
// its value taking the empty one. The first two texts are the faces too.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "classes/text/cfontproperty.h"
#include "engine/cscriptblock.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

using velmora::CFontProperty;
using velmora::CScriptBlock;
using velmora::fuzz::Finding;
using velmora::fuzz::Found;

std::vector<std::string> Texts(const uint8_t* data, size_t size) {
  std::vector<std::string> texts;
  for (size_t at = 0; at < size;) {
    const size_t length = data[at++];
    const size_t taken = length < size - at ? length : size - at;
    texts.emplace_back(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
  }
  return texts;
}

std::string Shown(const CScriptBlock& block) {
  return block.MakeErrorMessage("", "");
}

Finding CheckBlock(const std::vector<std::string>& texts) {
  CScriptBlock block(texts.empty() ? std::string() : texts[0], 0);
  for (size_t i = 1; i < texts.size(); i += 2)
    block.params[texts[i]] = i + 1 < texts.size() ? texts[i + 1] : "";
  const std::string text = block.ToTagText();
  CScriptBlock back;
  const bool readBack =
      CScriptBlock::FromTagText(text, back) && back.command == block.command && back.params == block.params;
  if (readBack != block.ReadsBackFromTagText())
    return Found(readBack ? "a block said not to read back does" : "a block reads back as another",
                 Shown(block) + " -> " + text + " -> " + Shown(back));
  return "";
}

Finding CheckProperty(const std::vector<std::string>& texts) {
  CFontProperty property;
  property.face = texts.size() > 0 ? texts[0] : "";
  property.rubyface = texts.size() > 1 ? texts[1] : "";
  const std::string text = property.ToTagText();
  CScriptBlock back;
  // Cut at a NUL byte, the text reads back as less, never as more.
  if (!CScriptBlock::FromTagText(text, back)) {
    if (text.find('\0') == std::string::npos) return Found("a property does not read back", text);
    return "";
  }
  if (back.command != "font") return Found("a property reads back as another tag", back.command);
  CScriptBlock whole;
  CScriptBlock::FromTagText(CFontProperty().ToTagText(), whole);
  for (const auto& [key, value] : back.params)
    if (!whole.params.count(key)) return Found("a property reads back with another key", key);
  const bool carried = text.find('\0') == std::string::npos;
  if (carried && (back.params.at("face") != property.face || back.params.at("rubyface") != property.rubyface))
    return Found("a face reads back as another", Shown(back));
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> texts = Texts(data, size);
  velmora::fuzz::MarkReached();
  Finding finding = CheckBlock(texts);
  if (finding.empty()) finding = CheckProperty(texts);
  if (!finding.empty()) velmora::fuzz::FailInput("tag_text_fuzz", finding);
  return 0;
}
