/*
 * Builds one text block: a row of base characters with an optional row of ruby above it, both made
 * through the layer's virtual CreateChar. The narrower row is spread across the wider one, and the
 * two rows are stacked at offsets taken from the layer's property. The constructor also flags
 * one-character blocks against the layer's prohibition and indent sets, and clears the layer's
 * afterNewLine_. Copying clones every character and the mark. Update and draw run ruby, then text,
 * then the mark. StartCharTweens takes reveal delays from queues shared across blocks, either one
 * per block or one per character.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "classes/base/int32convert.h"
#include "classes/string/mbstring.h"
#include "classes/text/ctextline.h"

namespace velmora {
namespace {

using Chars = CTextBlock::Chars;

// One after another from x 0.
void SetSideBySide(const Chars& chars) {
  int32_t x = 0;
  for (const auto& c : chars) {
    c->SetLayoutPosition(x, c->GetLayoutY());
    x += c->GetAdvance();
  }
}

// Spread over a wider row: equal gaps before, between and after them.
void SetSpread(const Chars& chars, int32_t surplus) {
  // The surplus is cut into one more gap than there are characters. Example: surplus 10 and four
  // characters of advance 20 give gap 2.0, so x is 2, 24, 46, 68, and the last one ends at 88,
  // which leaves 2 to the row width of 90.
  const float gap = static_cast<float>(surplus) / static_cast<float>(chars.size() + 1);
  float position = gap;
  for (const auto& c : chars) {
    // The running position stays a float so that fractional gaps do not add up to a drift. Only
    // the placed x is floored.
    c->SetLayoutPosition(static_cast<int32_t>(std::floor(position)), c->GetLayoutY());
    position = position + static_cast<float>(c->GetAdvance()) + gap;
  }
}

// Only y changes; the x that the side-by-side or spread pass set is kept.
void SetRow(const Chars& chars, int32_t y) {
  for (const auto& c : chars) c->SetLayoutPosition(c->GetLayoutX(), y);
}

// An empty queue yields order 0, so characters beyond the supplied orders start without delay.
int32_t PopFront(std::deque<int32_t>& orders) {
  if (orders.empty()) return 0;
  const int32_t order = orders.front();
  orders.pop_front();
  return order;
}

float PopFront(std::deque<float>& orders) {
  if (orders.empty()) return 0.0f;
  const float order = orders.front();
  orders.pop_front();
  return order;
}

// The delay of the one at `order` in the reveal, `step` milliseconds apart. A step too
// large for the page (a damaged save, an extreme script value) waits as long as a delay
// can rather than wrapping around into the past.
int32_t DelayAt(int32_t step, double order) {
  return TruncToInt32(static_cast<double>(step) * order);
}

// Deep copies. Each character is cloned with its glyph, so the copy shares no character with the
// source.
Chars CopyChars(const Chars& chars) {
  Chars copies;
  copies.reserve(chars.size());
  for (const auto& c : chars) copies.push_back(std::dynamic_pointer_cast<CTextChar>(c->Clone(true)));
  return copies;
}

}  // namespace

// Example: rubysize 10, spacetop 2, spacemiddle 1, size 24 and spacebottom 3 give 40. A shadow
// adds 2 (42) and an outline adds 4 more.
int32_t StandardBlockHeight(const CTextLayer::CProperty& property) {
  int32_t height =
      property.rubysize + property.spacetop + property.spacemiddle + property.size + property.spacebottom;
  if (property.style & CTextProperty::STYLE_SHADOW) height += 2;
  if (property.style & CTextProperty::STYLE_OUTLINE) height += 4;
  return height;
}

CTextBlock::CTextBlock(CTextLayer& layer, const std::string& text, const std::string& ruby) {
  const CTextLayer::CProperty& property = layer.property_;
  transform_ = {property.entirealpha, property.entirexscale, property.entireyscale, property.entirerotate};
  style_ = property.style;

  int trail = 0;
  // A single character is either one byte, or a lead byte followed by exactly the trail bytes
  // IsLeadByte reports. Longer units are never checked against the prohibition and indent sets.
  const bool oneChar =
      !text.empty() &&
      (text.size() == 1 || (IsLeadByte(static_cast<unsigned char>(text[0]), &trail, layer.encoding_) &&
                            text.size() == static_cast<size_t>(trail) + 1));
  if (oneChar) {
    // The first block after a new line gets no line-start or line-end flag.
    if (!layer.afterNewLine_) {
      if (layer.headProhibited_.count(text)) flags_ |= FLAG_NO_LINE_START;
      if (layer.footProhibited_.count(text)) flags_ |= FLAG_NO_LINE_END;
    }
    if (layer.indentPairs_.count(text)) {
      flags_ |= FLAG_INDENT_OPEN;
    } else if (layer.IsIndentOpen() && text == layer.openClosers_.back()) {
      flags_ |= FLAG_INDENT_CLOSE;
    }
  }
  layer.afterNewLine_ = false;

  // Text characters are made first, so their numbers are below the ruby's.
  int32_t textWidth = 0;
  int32_t rubyWidth = 0;
  // A zero size or an empty string leaves that row without characters and with width 0.
  if (property.size != 0 && !text.empty()) {
    textWidth = MakeChars(layer, text, property.face, property.size, false, chars_);
  }
  if (property.rubysize != 0 && !ruby.empty()) {
    rubyWidth = MakeChars(layer, ruby, property.rubyface, property.rubysize, true, rubyChars_);
  }

  // The last character's kerning does not count when the rows are compared.
  const int32_t textNet = chars_.empty() ? textWidth : textWidth - property.kerning;
  const int32_t rubyNet = rubyChars_.empty() ? rubyWidth : rubyWidth - property.rubykerning;
  if (textNet < rubyNet) {
    width_ = rubyWidth;
    SetSideBySide(rubyChars_);
    SetSpread(chars_, rubyNet - textNet);
  } else if (rubyNet < textNet) {
    width_ = textWidth;
    SetSideBySide(chars_);
    SetSpread(rubyChars_, textNet - rubyNet);
  } else {
    width_ = textWidth;
    SetSideBySide(chars_);
    SetSideBySide(rubyChars_);
  }

  height_ = StandardBlockHeight(property);
  // The text row sits below the ruby, the top space and the middle space. A shadow shifts it down
  // by 1 and an outline by 2, which is half of the extra height each one adds to the block.
  int32_t textRow = property.rubysize + property.spacetop + property.spacemiddle;
  if (style_ & CTextProperty::STYLE_SHADOW) textRow += 1;
  if (style_ & CTextProperty::STYLE_OUTLINE) textRow += 2;
  SetRow(chars_, textRow);
  SetRow(rubyChars_, property.spacetop);
}

int32_t CTextBlock::MakeChars(CTextLayer& layer, const std::string& text, const std::string& face,
                              uint8_t size, bool ruby, Chars& out) {
  CFontRenderer* renderer = layer.renderer_.get();
  if (renderer) {
    const int32_t style = layer.property_.style;
    const bool bold = style & CTextProperty::STYLE_BOLD;
    const bool italic = style & CTextProperty::STYLE_ITALIC;
    const bool underline = style & CTextProperty::STYLE_UNDERLINE;
    const bool strikeout = style & CTextProperty::STYLE_STRIKEOUT;
    // The font is reset only when size, style or face differ from what the renderer holds. Shadow
    // and outline are set on every call.
    if (renderer->GetSize() != size || renderer->IsBold() != bold || renderer->IsItalic() != italic ||
        renderer->IsUnderline() != underline || renderer->IsStrikeout() != strikeout ||
        renderer->GetFaceName() != face) {
      // Shift_JIS is the character set the fonts are asked for.
      renderer->SetFont(face, 0x80, size, bold, italic, underline, strikeout, false);
    }
    renderer->SetShadow(style & CTextProperty::STYLE_SHADOW);
    renderer->SetOutline(style & CTextProperty::STYLE_OUTLINE);
  }
  int32_t width = 0;
  for (const char* p = text.c_str(); *p; p = NextChar(p, layer.encoding_)) {
    // Without a renderer every character gets code 0.
    const uint16_t code = renderer ? renderer->GetCharCode(p) : 0;
    CharPtr c = layer.CreateChar(code, ruby);
    // The returned width is the sum of the advances, kerning included.
    width += c->GetAdvance();
    out.push_back(std::move(c));
  }
  return width;
}

CTextBlock::CTextBlock(const CTextBlock& other)
    : IDisplayObject(other),
      CDisplayObject(other),
      std::enable_shared_from_this<CTextBlock>(other),
      width_(other.width_),
      height_(other.height_),
      layoutX_(other.layoutX_),
      layoutY_(other.layoutY_),
      flags_(other.flags_),
      chars_(CopyChars(other.chars_)),
      rubyChars_(CopyChars(other.rubyChars_)),
      transform_(other.transform_),
      style_(other.style_) {
  // The mark is cloned too, so the copy never shares the source's mark.
  if (other.mark_) mark_ = other.mark_->Clone(true);
}

std::shared_ptr<IDisplayObject> CTextBlock::Clone(bool copy) const {
  // Clone(false) returns an empty default block.
  return std::shared_ptr<IDisplayObject>(copy ? new CTextBlock(*this) : new CTextBlock());
}

void CTextBlock::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  CMatrix2D m(parent);
  if (!skipOwnTransform) ApplyTransform(m);
  // Passing true stops the base class from applying the block's own transform a second time.
  CDisplayObject::GetPolygons(m, list, true);
  for (const auto& c : chars_) c->GetPolygons(m, list, false);
  for (const auto& c : rubyChars_) c->GetPolygons(m, list, false);
}

void CTextBlock::ApplyToChars() {
  // The block takes its layout position and block-wide transform first, and then each character
  // takes its own.
  transform_.ApplyTo(*this, layoutX_, layoutY_);
  for (const auto& c : chars_) c->ApplyToGlyph();
  for (const auto& c : rubyChars_) c->ApplyToGlyph();
}

void CTextBlock::StartCharTweens(const CTextLayer::CTweenInfo& info, std::deque<int32_t>& orders,
                                 std::deque<float>& rubyOrders, std::unordered_set<int32_t>& ids) {
  // An entire-block tween uses up one order from the text queue and none from the ruby queue.
  if (info.entire) {
    const int32_t order = PopFront(orders);
    ids.insert(CreateCharTween(shared_from_this(), info.property, info.ease, info.offset, info.duration,
                               DelayAt(info.delaystep, order), info.yoyo, info.out));
    return;
  }
  // A character without a glyph gets no tween but keeps its place in the timing.
  for (const auto& c : chars_) {
    const int32_t order = PopFront(orders);
    if (!c->GetGlyphLayer()) continue;
    ids.insert(CreateCharTween(c, info.property, info.ease, info.offset, info.duration,
                               DelayAt(info.delaystep, order), info.yoyo, info.out));
  }
  for (const auto& c : rubyChars_) {
    const float order = PopFront(rubyOrders);
    if (!c->GetGlyphLayer()) continue;
    ids.insert(CreateCharTween(c, info.property, info.ease, info.offset, info.duration,
                               DelayAt(info.delaystep, order), info.yoyo, info.out));
  }
}

void CTextBlock::SetGlyph(std::shared_ptr<IDisplayObject> mark, bool below) {
  mark_ = std::move(mark);
  if (!mark_) return;
  // A mark below the block sits at its left edge under it. Otherwise it sits at its right end,
  // level with its top.
  mark_->SetX(below ? 0 : width_);
  mark_->SetY(below ? height_ : 0);
}

int32_t CTextBlock::GetFirstCharIndex() const {
  return chars_.empty() ? 0 : chars_.front()->GetIndex();
}

int32_t CTextBlock::GetLastCharIndex() const {
  // Ruby characters are made after the text, so when there is ruby the last index belongs to the
  // ruby.
  if (!rubyChars_.empty()) return rubyChars_.back()->GetIndex();
  return chars_.empty() ? 0 : chars_.back()->GetIndex();
}

void CTextBlock::OnUpdate(const CMatrix2D& world, float alpha, int32_t) {
  // Ruby first, then text, then the mark: this order is also the drawing order, so the mark is
  // drawn over both rows.
  for (const auto& c : rubyChars_) c->Update(world, alpha);
  for (const auto& c : chars_) c->Update(world, alpha);
  if (mark_) mark_->Update(world, alpha);
}

void CTextBlock::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  for (const auto& c : rubyChars_) c->Draw(world, alpha);
  for (const auto& c : chars_) c->Draw(world, alpha);
  if (mark_) mark_->Draw(world, alpha);
}

}  // namespace velmora
