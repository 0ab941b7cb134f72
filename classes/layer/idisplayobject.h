// A display object: anything the stage shows. It has a position, an anchor that
// rotation, scaling and mirroring pivot on, 16.16 fixed-point scales, a rotation in
// degrees, mirroring, an opacity, a clip rectangle, a blend mode and a visibility.
//
// The stage walks the tree twice a frame from the root with the screen matrix and
// opacity 255: Update is the input pass, Draw the drawing pass. Each object turns its
// properties into a world matrix only when they or its parent's matrix changed, and
// tells its hooks what changed through the dirty bits. Tweens animate objects through
// the integer setters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "classes/geometry/cmatrix2d.h"
#include "classes/geometry/crect.h"
#include "classes/geometry/interfaces.h"

namespace velmora {

class IDisplayObject : public IRect {
 public:
  enum BLEND_MODE {
    BLEND_NORMAL = 0,
    BLEND_ADD = 1,
    BLEND_MULTIPLY = 2,
    BLEND_COLOR_KEY = 3,
    BLEND_SCREEN = 4
  };
  // What changed since a hook last saw the object.
  enum DIRTY_BIT {
    DIRTY_MATRIX = 1,     // position, anchor, scale, rotation, mirroring or the parent moved
    DIRTY_IMAGE = 2,      // what the object looks like, before its position
    DIRTY_COLOR_KEY = 4,  // the colour key or the picture it applies to
  };
  // Outlines for hit tests of text: clockwise closed rings of float points.
  using Point = boost::geometry::model::d2::point_xy<float>;
  using Polygon = boost::geometry::model::polygon<Point>;
  using PolygonList = std::vector<Polygon>;

  ~IDisplayObject() override = default;

  // A new object of the same class; with `copy` every property (and the matrices and
  // dirty bits) is copied too.
  virtual std::shared_ptr<IDisplayObject> Clone(bool copy) const = 0;
  // The per-frame input pass and drawing pass; `alpha` is the parent's combined
  // opacity on the 0..255 scale.
  virtual void Update(const CMatrix2D& parent, float alpha) = 0;
  virtual void Draw(const CMatrix2D& parent, float alpha) = 0;

  virtual int32_t GetAlpha() const = 0;
  virtual int32_t GetAnchorX() const = 0;
  virtual int32_t GetAnchorY() const = 0;
  // 16.16 fixed point: 65536 is 100 %.
  virtual int32_t GetXScale() const = 0;
  virtual int32_t GetYScale() const = 0;
  // Degrees, -359..359; positive turns clockwise on screen.
  virtual int32_t GetRotate() const = 0;
  virtual bool GetReverseX() const = 0;
  virtual bool GetReverseY() const = 0;
  // The part of the object's own pixels that is shown; none while its width or height
  // is 0.
  virtual const CRect& GetClip() const = 0;
  virtual int32_t GetBlendMode() const = 0;
  virtual bool IsVisible() const = 0;
  // The dirty bits, or 0 while the object cannot show anything (hidden, transparent or
  // scaled to nothing).
  virtual int32_t GetDirty() const = 0;

  virtual void SetX(int32_t x) = 0;
  virtual void SetY(int32_t y) = 0;
  // Kept within 0..255.
  virtual void SetAlpha(int32_t alpha) = 0;
  virtual void SetAnchorX(int32_t x) = 0;
  virtual void SetAnchorY(int32_t y) = 0;
  virtual void SetXScale(int32_t scale) = 0;
  virtual void SetYScale(int32_t scale) = 0;
  virtual void SetRotate(int32_t degrees) = 0;
  virtual void SetReverseX(bool reverse) = 0;
  virtual void SetReverseY(bool reverse) = 0;
  virtual void SetClip(const CRect& clip) = 0;
  virtual void SetBlendMode(int32_t mode) = 0;
  virtual void SetVisible(bool visible) = 0;

  // Appends the object's outline under `parent` (with its own transform unless
  // skipOwnTransform); nothing for an object without extent.
  virtual void GetPolygons(const CMatrix2D& parent, PolygonList& list, bool skipOwnTransform) = 0;

 protected:
  IDisplayObject() = default;
  IDisplayObject(const IDisplayObject&) : IRect() {}
  IDisplayObject& operator=(const IDisplayObject&) { return *this; }
};

// The corners (x, y), (right, y), (right, bottom), (x, bottom) of `rect` under `m`,
// as the closed outer ring of `out`.
IDisplayObject::Polygon& TransformRectToPolygon(IDisplayObject::Polygon& out, const CRect& rect,
                                                const CMatrix2D& m);

}  // namespace velmora
