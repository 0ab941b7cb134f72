// The common body of every display object, and the display object of a group node.
//
// Keeps the properties, turns them into a world matrix when they or the parent's
// matrix changed, and hands that matrix, the combined opacity and the dirty bits to
// the class-specific hooks OnUpdate and OnDraw. A plain display object has no extent
// and draws nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/geometry/cmatrix2d.h"
#include "classes/geometry/crect.h"
#include "classes/layer/idisplayobject.h"

namespace velmora {

class CDisplayObject : public virtual IDisplayObject {
 public:
  CDisplayObject() = default;
  ~CDisplayObject() override = default;

  int32_t GetX() const override { return x_; }
  int32_t GetY() const override { return y_; }
  int32_t GetRight() const override { return 0; }
  int32_t GetBottom() const override { return 0; }
  int32_t GetWidth() const override { return 0; }
  int32_t GetHeight() const override { return 0; }

  std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
  void Update(const CMatrix2D& parent, float alpha) override { Render(parent, alpha, false); }
  void Draw(const CMatrix2D& parent, float alpha) override { Render(parent, alpha, true); }

  int32_t GetAlpha() const override { return alpha_; }
  int32_t GetAnchorX() const override { return anchorX_; }
  int32_t GetAnchorY() const override { return anchorY_; }
  int32_t GetXScale() const override { return xScale_; }
  int32_t GetYScale() const override { return yScale_; }
  int32_t GetRotate() const override { return rotate_; }
  bool GetReverseX() const override { return reverseX_; }
  bool GetReverseY() const override { return reverseY_; }
  const CRect& GetClip() const override { return clip_; }
  int32_t GetBlendMode() const override { return blendMode_; }
  bool IsVisible() const override { return visible_; }
  int32_t GetDirty() const override;

  void SetX(int32_t x) override { SetChanged(x_, x, DIRTY_MATRIX); }
  void SetY(int32_t y) override { SetChanged(y_, y, DIRTY_MATRIX); }
  void SetAlpha(int32_t alpha) override;
  void SetAnchorX(int32_t x) override { SetChanged(anchorX_, x, DIRTY_MATRIX); }
  void SetAnchorY(int32_t y) override { SetChanged(anchorY_, y, DIRTY_MATRIX); }
  void SetXScale(int32_t scale) override { SetChanged(xScale_, scale, DIRTY_MATRIX | DIRTY_IMAGE); }
  void SetYScale(int32_t scale) override { SetChanged(yScale_, scale, DIRTY_MATRIX | DIRTY_IMAGE); }
  void SetRotate(int32_t degrees) override { SetChanged(rotate_, degrees % 360, DIRTY_MATRIX | DIRTY_IMAGE); }
  void SetReverseX(bool reverse) override { SetChanged(reverseX_, reverse, DIRTY_MATRIX | DIRTY_IMAGE); }
  void SetReverseY(bool reverse) override { SetChanged(reverseY_, reverse, DIRTY_MATRIX | DIRTY_IMAGE); }
  void SetClip(const CRect& clip) override;
  void SetBlendMode(int32_t mode) override;
  void SetVisible(bool visible) override { visible_ = visible; }

  void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) override;

  // Multiplies `m` on the right by this object's own transform: move to the position,
  // then rotate, scale and mirror about the anchor.
  virtual void ApplyTransform(CMatrix2D& m) const;

 protected:
  CDisplayObject(const CDisplayObject&) = default;
  CDisplayObject& operator=(const CDisplayObject&) = default;

  // The shared body of Update and Draw.
  virtual void Render(const CMatrix2D& parent, float alpha, bool draw);
  // Recomputes the world matrix from the parent's matrix seen last.
  virtual void UpdateMatrix();
  // The hooks: the world matrix, the combined opacity and the dirty bits (the stored
  // ones and those a parent change raised in this pass).
  virtual void OnUpdate(const CMatrix2D& world, float alpha, int32_t dirty);
  virtual void OnDraw(const CMatrix2D& world, float alpha, int32_t dirty);

  const CMatrix2D& GetWorld() const { return world_; }
  int32_t GetStoredDirty() const { return dirty_; }
  void RaiseDirty(int32_t bits) { dirty_ |= bits; }
  void ClearDirty(int32_t bits) { dirty_ &= ~bits; }

 private:
  template <typename T>
  void SetChanged(T& field, T value, int32_t bits) {
    if (field == value) return;
    field = value;
    dirty_ |= bits;
  }

  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t alpha_ = 255;
  int32_t anchorX_ = 0;
  int32_t anchorY_ = 0;
  int32_t xScale_ = 0x10000;
  int32_t yScale_ = 0x10000;
  int32_t rotate_ = 0;
  bool reverseX_ = false;
  bool reverseY_ = false;
  CRect clip_;
  int32_t blendMode_ = BLEND_NORMAL;
  bool visible_ = true;
  int32_t dirty_ = DIRTY_MATRIX | DIRTY_IMAGE;
  CMatrix2D world_;
  CMatrix2D cachedParent_;
};

}  // namespace velmora
