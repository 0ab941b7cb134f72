// An integer rectangle with inclusive right and bottom edges: x 10 with width 5 has
// right 14. The setters keep the six values consistent; nothing is validated.
#pragma once

#include "classes/geometry/interfaces.h"

namespace velmora {

class CRect : public IRect {
 public:
  CRect() = default;
  // With asSize, (a, b) is the width and height; otherwise the right and bottom.
  CRect(int32_t x, int32_t y, int32_t a, int32_t b, bool asSize);
  CRect(const CRect& other) = default;
  CRect& operator=(const CRect& other) = default;

  int32_t GetX() const override { return x_; }
  int32_t GetY() const override { return y_; }
  int32_t GetRight() const override { return right_; }
  int32_t GetBottom() const override { return bottom_; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  virtual int32_t GetArea() const { return width_ * height_; }

  // keepSize moves the opposite edge along; otherwise the size changes.
  virtual void SetLeft(int32_t v, bool keepSize);
  virtual void SetLeft(int32_t v) { SetLeft(v, false); }
  virtual void SetTop(int32_t v, bool keepSize);
  virtual void SetTop(int32_t v) { SetTop(v, false); }
  virtual void SetRight(int32_t v, bool keepSize);
  virtual void SetRight(int32_t v) { SetRight(v, false); }
  virtual void SetBottom(int32_t v, bool keepSize);
  virtual void SetBottom(int32_t v) { SetBottom(v, false); }
  virtual void SetWidth(int32_t w);
  virtual void SetHeight(int32_t h);

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t right_ = 0;
  int32_t bottom_ = 0;
};

}  // namespace velmora
