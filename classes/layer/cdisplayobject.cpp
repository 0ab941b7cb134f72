/*
 * Keeps the state of a display object and turns it into drawing. The setters record which dirty
 * bits a change raised. Render adds the bits a change of the parent's matrix raises, rebuilds the
 * world matrix through ApplyTransform when needed, and passes it to OnUpdate or OnDraw.
 * GetPolygons applies the same transform to the object's rectangle to get its outline on screen.
 */
#include "classes/layer/cdisplayobject.h"

#include <algorithm>

#include <boost/geometry/algorithms/append.hpp>

namespace velmora {
namespace {

// Degrees to radians with the float value of pi, as every rotation of the engine.
float DegreesToRadians(int32_t degrees) {
  return static_cast<float>(degrees / 180.0 * 3.1415927410125732);
}

// Appends the four transformed corners and then the first again, so the ring has five points and
// ends where it began.
void AppendRing(IDisplayObject::Polygon& polygon, const CMatrix2D& m, const float (&corners)[4][2]) {
  for (int i = 0; i <= 4; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    m.Transform(corners[i % 4][0], corners[i % 4][1], x, y);
    boost::geometry::append(polygon.outer(), IDisplayObject::Point(x, y));
  }
}

}  // namespace

IDisplayObject::Polygon& TransformRectToPolygon(IDisplayObject::Polygon& out, const CRect& rect,
                                                const CMatrix2D& m) {
  const float left = static_cast<float>(rect.GetX());
  const float top = static_cast<float>(rect.GetY());
  const float right = static_cast<float>(rect.GetRight());
  const float bottom = static_cast<float>(rect.GetBottom());
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  out.clear();
  AppendRing(out, m, corners);
  return out;
}

// With copy, a duplicate made by the protected copy constructor keeps every property, dirty bits
// and matrices included; without it, a fresh object with defaults.
std::shared_ptr<IDisplayObject> CDisplayObject::Clone(bool copy) const {
  return copy ? std::shared_ptr<CDisplayObject>(new CDisplayObject(*this))
              : std::make_shared<CDisplayObject>();
}

int32_t CDisplayObject::GetDirty() const {
  // An object with a scale of zero or less, fully transparent or hidden reports no dirty bits.
  return (xScale_ > 0 && yScale_ > 0 && alpha_ > 0 && visible_) ? dirty_ : 0;
}

void CDisplayObject::SetAlpha(int32_t alpha) {
  // The kernels take opacity as a byte; anything beyond would wrap there.
  alpha_ = std::clamp(alpha, 0, 255);
}

void CDisplayObject::SetClip(const CRect& clip) {
  if (clip.GetX() == clip_.GetX() && clip.GetY() == clip_.GetY() && clip.GetRight() == clip_.GetRight() &&
      clip.GetBottom() == clip_.GetBottom()) {
    return;
  }
  dirty_ |= DIRTY_IMAGE;
  clip_ = CRect(clip.GetX(), clip.GetY(), clip.GetRight(), clip.GetBottom(), false);
}

void CDisplayObject::SetBlendMode(int32_t mode) {
  if (mode == blendMode_) return;
  // Only a switch to colour keying raises DIRTY_COLOR_KEY; any other mode change raises no bit.
  if (mode == BLEND_COLOR_KEY) dirty_ |= DIRTY_COLOR_KEY;
  blendMode_ = mode;
}

void CDisplayObject::GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) {
  const float w = static_cast<float>(GetWidth());
  const float h = static_cast<float>(GetHeight());
  // An object without extent adds no polygon.
  if (w == 0.0f || h == 0.0f) return;
  CMatrix2D m(parent);
  if (!skipOwnTransform) ApplyTransform(m);
  const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
  Polygon polygon;
  AppendRing(polygon, m, corners);
  list.push_back(std::move(polygon));
}

void CDisplayObject::ApplyTransform(CMatrix2D& m) const {
  m.Translate(static_cast<float>(x_), static_cast<float>(y_));
  m.Translate(static_cast<float>(anchorX_), static_cast<float>(anchorY_));
  m.Rotate(DegreesToRadians(rotate_));
  // Scales are 16.16 fixed point: 0x10000 is 1.0 and 0x8000 is half size.
  m.Scale(static_cast<float>(xScale_ / 65536.0), static_cast<float>(yScale_ / 65536.0));
  if (reverseX_) m.Scale(-1.0f, 1.0f);
  if (reverseY_) m.Scale(1.0f, -1.0f);
  // The anchor is negated in 64 bits, so INT32_MIN does not overflow.
  m.Translate(static_cast<float>(-static_cast<int64_t>(anchorX_)),
              static_cast<float>(-static_cast<int64_t>(anchorY_)));
}

void CDisplayObject::Render(const CMatrix2D& parent, float alpha, bool draw) {
  // This returns before cachedParent_ is updated, so a parent change during this pass is still
  // caught on a later one.
  if (xScale_ < 1 || yScale_ < 1) return;
  int32_t bits = dirty_;
  if (parent != cachedParent_) {
    bits |= DIRTY_MATRIX;
    // A new parent that still Equals the old with its second argument true needs only the matrix
    // rebuilt; any other also raises DIRTY_IMAGE.
    if (!parent.Equals(cachedParent_, true)) bits |= DIRTY_IMAGE;
    cachedParent_ = parent;
  }
  // The matrix is brought up to date even for a hidden object, which clears DIRTY_MATRIX.
  if (bits & DIRTY_MATRIX) UpdateMatrix();
  if (!visible_) return;
  // Example: alpha_ 128 with a parent opacity of 1.0 gives about 0.502.
  const float combined = static_cast<float>(alpha_ * alpha / 255.0);
  if (!draw) {
    OnUpdate(world_, combined, bits);
    return;
  }
  // Too faint to show: nothing is drawn and DIRTY_IMAGE stays set.
  if (combined < CMatrix2D::kTolerance) return;
  OnDraw(world_, combined, bits);
  // Only a drawing pass clears DIRTY_IMAGE; update passes leave it for the next draw.
  dirty_ &= ~DIRTY_IMAGE;
}

void CDisplayObject::UpdateMatrix() {
  world_ = cachedParent_;
  ApplyTransform(world_);
  dirty_ &= ~DIRTY_MATRIX;
}

void CDisplayObject::OnUpdate(const CMatrix2D&, float, int32_t) {}

void CDisplayObject::OnDraw(const CMatrix2D&, float, int32_t) {}

}  // namespace velmora
