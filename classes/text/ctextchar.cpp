/*
 * Makes one character. It takes its index from the layer's running count and the layer's
 * per-character transform. When the layer has both a renderer and a layer factory, it also gets a
 * glyph layer clipped to its cell of the renderer's surface. Placement and transform are put on
 * the character itself; drawing and hit polygons go to the glyph.
 */
#include <utility>

#include "classes/text/ctextline.h"

namespace velmora {

// The index is the count before this character, and the count is raised at the end. So the first
// character after a clear is 0.
CTextChar::CTextChar(CTextLayer& layer, uint16_t code, bool ruby) : index_(layer.characterCount_) {
  const CTextLayer::CProperty& property = layer.property_;
  transform_ = {property.alpha, property.xscale, property.yscale, property.rotate};
  if (layer.renderer_ && layer.layerFactory_) {
    const CFontRenderer::CClippedSurface glyph =
        layer.renderer_->GetGlyph(code, property.color, property.shadowcolor, property.outlinecolor);
    const CRect& cell = glyph.GetRect();
    // A cell without extent would clip nothing, and the layer would show the whole page.
    if (!glyph.IsEmpty() && cell.GetWidth() > 0 && cell.GetHeight() > 0) {
      // Per-character scaling and rotation turn the glyph about its centre.
      SetAnchorX(cell.GetWidth() / 2);
      SetAnchorY(cell.GetHeight() / 2);
      // Example: a cell 24 wide with kerning 2 advances 26. Ruby uses the ruby kerning.
      advance_ = cell.GetWidth() + (ruby ? property.rubykerning : property.kerning);
      // Take returning true means refused. The character then keeps its advance and takes its
      // space, but has no glyph and draws nothing.
      if (!layer.pixelBudget_ || !layer.pixelBudget_->Take(0, {glyph.GetSurface()})) {
        glyph_ = layer.layerFactory_->Create();
        glyph_->SetSurface(glyph.GetSurface());
        glyph_->SetClip(cell);
        glyph_->SetBlendMode(property.layermode);
      }
    }
  }
  // Counted even without a glyph. AddText puts the count back when it refuses the block.
  ++layer.characterCount_;
}

CTextChar::CTextChar(const CTextChar& other)
    : IDisplayObject(other),
      CDisplayObject(other),
      index_(other.index_),
      layoutX_(other.layoutX_),
      layoutY_(other.layoutY_),
      advance_(other.advance_),
      transform_(other.transform_) {
  // The glyph is cloned, not shared with the source.
  if (other.glyph_) glyph_ = std::dynamic_pointer_cast<ILayer>(other.glyph_->Clone(true));
}

std::shared_ptr<IDisplayObject> CTextChar::Clone(bool copy) const {
  return std::shared_ptr<IDisplayObject>(copy ? new CTextChar(*this) : new CTextChar());
}

void CTextChar::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  if (!glyph_) return;
  CMatrix2D m(parent);
  if (!skipOwnTransform) ApplyTransform(m);
  glyph_->GetPolygons(m, list, false);
}

void CTextTransform::ApplyTo(IDisplayObject& object, int32_t x, int32_t y) const {
  object.SetX(x);
  object.SetY(y);
  object.SetAlpha(alpha);
  object.SetXScale(xscale);
  object.SetYScale(yscale);
  object.SetRotate(rotate);
}

void CTextChar::ApplyToGlyph() {
  transform_.ApplyTo(*this, layoutX_, layoutY_);
}

void CTextChar::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  if (glyph_) glyph_->Draw(world, alpha);
}

}  // namespace velmora
