// A display object: something with a position, a size, an opacity, a scale, a
// rotation, a blend mode and a visibility that the stage draws.
//
// The layers subsystem brings the drawing, the transform and the dirty bits; what is
// here is the property surface that the engine and the var tag read and set. Setters
// return the object so that calls chain. Scales are 16.16 fixed point (65536 = 100 %).
#pragma once

#include <cstdint>

#include "classes/geometry/interfaces.h"

namespace velmora {

class IDisplayObject : public ISize {
 public:
  // The blend modes.
  enum BLEND_MODE {
    BLEND_NORMAL = 0,
    BLEND_ADD = 1,
    BLEND_MULTIPLY = 2,
    BLEND_COLOR_KEY = 3,
    BLEND_SCREEN = 4
  };

  ~IDisplayObject() override = default;

  // Position in the parent's coordinates.
  virtual int32_t GetX() const = 0;
  virtual int32_t GetY() const = 0;
  virtual IDisplayObject* SetX(int32_t x) = 0;
  virtual IDisplayObject* SetY(int32_t y) = 0;
  virtual IDisplayObject* SetSize(int32_t width, int32_t height) = 0;
  // 0 to 255.
  virtual int32_t GetAlpha() const = 0;
  virtual IDisplayObject* SetAlpha(int32_t alpha) = 0;
  virtual int32_t GetXScale() const = 0;
  virtual int32_t GetYScale() const = 0;
  virtual IDisplayObject* SetScale(int32_t xScale, int32_t yScale) = 0;
  // Degrees.
  virtual int32_t GetRotate() const = 0;
  virtual IDisplayObject* SetRotate(int32_t degrees) = 0;
  virtual int32_t GetBlendMode() const = 0;
  virtual IDisplayObject* SetBlendMode(int32_t mode) = 0;
  // A hidden object is neither updated nor drawn.
  virtual bool IsVisible() const = 0;
  virtual IDisplayObject* SetVisible(bool visible) = 0;
};

}  // namespace velmora
