// Any bytes as message text, in a text area and with settings taken from the first
// bytes, and changed where a byte 0x01 stands by the two bytes after it (as font tags
// between prints change them): printing page after page must place every character it
// does not refuse, never refuse a page that holds nothing, and survive arranging,
// marks, tweens, copies and clears.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "classes/font/cfont.h"
#include "classes/font/cfontrenderer.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/string/mbstring.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/text/ctextline.h"
#include "classes/text/textunits.h"
#include "classes/tween/tweenregistry.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace {

// Blank cells whose width depends on the code, so that lines fill and break.
class FuzzFont : public velmora::CFont {
 public:
  bool Open(const std::string&, int32_t, uint8_t size, bool, bool, bool) override {
    size_ = size;
    return false;
  }
  bool GetGlyph(uint16_t code, CGlyph& glyph) override {
    if (size_ == 0) return true;
    MakeBlank(1 + code % size_, glyph);
    return false;
  }
};

int32_t CharacterCount(const std::string& unit, int encoding) {
  if (unit == "\n") return 0;
  int32_t count = 0;
  for (const char* p = unit.c_str(); *p; p = velmora::NextChar(p, encoding)) ++count;
  return count;
}

// The characters that really stand on the page; the layer's count must agree.
int32_t OnPage(const velmora::CTextLayer& layer) {
  int32_t count = 0;
  for (const auto& line : layer.GetLines()) {
    for (const auto& block : line->GetBlocks()) {
      count += static_cast<int32_t>(block->GetChars().size() + block->GetRubyChars().size());
    }
  }
  if (count != layer.GetCharacterCount())
    velmora::fuzz::FailInput("text_layout_fuzz",
                             "the lines hold another count of characters than the layer: " +
                                 std::to_string(count) + " of " + std::to_string(layer.GetCharacterCount()));
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  velmora::fuzz::MarkReached();
  static velmora::CSurfaceFactory surfaces;
  static velmora::CLayerFactory layers(nullptr);
  auto renderer = std::make_shared<velmora::CFontRenderer>(
      std::vector<std::shared_ptr<velmora::CFont>>{std::make_shared<FuzzFont>()}, &surfaces);
  auto layer = std::make_shared<velmora::CLinkableTextLayer>(renderer, &layers, &surfaces);
  const int encoding = data[0] % 3;
  layer->SetEncoding(encoding);
  velmora::CTextLayer::CProperty& p = layer->GetProperty();
  p.width = data[1];
  p.height = data[2];
  p.size = static_cast<uint8_t>(1 + data[3] % 24);  // size 0 makes blocks without characters
  p.rubysize = data[4] % 12;
  p.kerning = static_cast<int8_t>(data[5]) / 16;
  p.spacemiddle = static_cast<int8_t>(data[6]) / 32;
  p.hung = data[7] & 1;
  p.align = (data[7] >> 1) & 3;
  p.style = (data[7] >> 3) & 6;
  p.vertical = data[7] & 0x80;
  if (data[7] & 0x40) layer->SetIndent({{"(", ")"}, {"[", "]"}}, data[7] & 0x20);
  const std::string text(reinterpret_cast<const char*>(data + 8), std::min<size_t>(size - 8, 2000));

  layer->BeginLink([] {});
  int32_t placed = 0;
  int32_t expected = 0;
  bool pageHoldsNothing = true;
  size_t pieceStart = 0;
  for (bool first = true; pieceStart <= text.size(); first = false) {
    const size_t pieceEnd = std::min(text.find('\x01', pieceStart), text.size());
    std::string piece = text.substr(pieceStart, pieceEnd - pieceStart);
    pieceStart = pieceEnd + 1;
    if (!first && piece.size() >= 2) {
      // A new size and kerning (it may go far below zero), and a new width.
      p.size = static_cast<uint8_t>(1 + static_cast<uint8_t>(piece[0]) % 24);
      p.kerning = static_cast<int8_t>(piece[0]) / 4;
      p.width = static_cast<uint8_t>(piece[1]);
      piece.erase(0, 2);
    }
    const char* at = piece.c_str();
    for (int round = 0; *at && round < 10000; ++round) {
      const char* rest = at;
      const int32_t result = layer->Print(at, &rest);
      if (result >= 0) {
        const char* u = at;
        while (const size_t n = velmora::NextTextUnitLength(u, encoding)) {
          expected += CharacterCount(std::string(u, n), encoding);
          u += n;
        }
        if (u != at) pageHoldsNothing = false;
        break;
      }
      if (rest < at || rest > piece.c_str() + piece.size())
        velmora::fuzz::FailInput("text_layout_fuzz", "the rest of a piece lies outside it: at " +
                                                         std::to_string(rest - piece.c_str()));
      for (const char* u = at; u < rest; u += velmora::NextTextUnitLength(u, encoding))
        expected += CharacterCount(std::string(u, velmora::NextTextUnitLength(u, encoding)), encoding);
      if (rest != at) pageHoldsNothing = false;
      if (result == -1) {
        at = rest + velmora::NextTextUnitLength(rest, encoding);  // refused: dropped
        continue;
      }
      // A full page: it must hold something, or printing would never end.
      if (pageHoldsNothing && layer->GetCharacterCount() == 0 && layer->GetLines().size() == 1)
        velmora::fuzz::FailInput("text_layout_fuzz", "a full page holds nothing: printing would never end");
      placed += OnPage(*layer);
      layer->Arrange();
      layer->SetGlyph(layers.Create());
      velmora::CTextLayer::CTweenInfo fade;
      fade.property = velmora::CTextLayer::CTweenInfo::PROPERTY_ALPHA;
      fade.offset = -255;
      fade.duration = 10;
      fade.delaystep = 1;
      fade.random = data[5] & 1;
      layer->StartCharTweens({fade}, true);
      velmora::IDisplayObject::PolygonList outlines;
      layer->GetPolygons(velmora::CMatrix2D(), outlines, false);
      auto copy = layer->Clone(true);
      layer->Clear({fade});
      pageHoldsNothing = true;
      at = rest;
    }
  }
  placed += OnPage(*layer);  // the last page
  if (placed != expected) {
    velmora::fuzz::FailInput("text_layout_fuzz",
                             "not every character was placed: " + std::to_string(placed) + " of " +
                                 std::to_string(expected) + " (encoding " + std::to_string(encoding) + ", " +
                                 std::to_string(p.width) + " x " + std::to_string(p.height) + ", size " +
                                 std::to_string(p.size) + ")");
  }
  layer->Update(velmora::CMatrix2D(), 255);
  layer->Draw(velmora::CMatrix2D(), 255);
  velmora::UpdateTweens(1000);
  layer.reset();
  velmora::ClearTweens();
  return 0;
}
