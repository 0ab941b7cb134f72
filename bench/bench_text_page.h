// The page of the text benchmarks: 400 positions of an original passage in Shift_JIS,
// every twentieth starting a ruby group of two characters with four of ruby, and the
// CJK font file that sets it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
class CTextLayer;
}

namespace velmora::bench {

struct Page {
  std::vector<std::pair<std::string, std::string>> units;  // text, ruby (empty for none)
  std::string allText;                                     // every character, for the walk
  int32_t characters = 0;                                  // ruby included
};

Page MakePage();
// Clears the layer, typesets the page on it unit by unit and arranges it.
void TypesetPage(CTextLayer& layer, const Page& page);

// A CJK font file found through fontconfig (fonts-noto-cjk); empty when none is there.
std::string FontPath();

}  // namespace velmora::bench
