// An integer point.
#pragma once

#include "classes/geometry/interfaces.h"

namespace velmora {

// A mutable point whose copies carry both coordinates; the IPoint base adds no state.
class CPoint : public IPoint {
 public:
  CPoint() = default;
  CPoint(int32_t x, int32_t y) : x_(x), y_(y) {}
  // Copying builds a fresh IPoint base and copies only the coordinates.
  CPoint(const CPoint& other) : IPoint(), x_(other.x_), y_(other.y_) {}
  CPoint& operator=(const CPoint& other) {
    x_ = other.x_;
    y_ = other.y_;
    return *this;
  }

  int32_t GetX() const override { return x_; }
  int32_t GetY() const override { return y_; }
  virtual void SetX(int32_t x) { x_ = x; }
  virtual void SetY(int32_t y) { y_ = y; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace velmora
