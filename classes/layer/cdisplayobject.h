// The property holder behind every display object, and the display object of a group
// node.
//
// Holds only what the engine needs so far: the properties, stored and read back. It
// draws nothing. The layers subsystem replaces it.
#pragma once

#include <cstdint>

#include "classes/layer/idisplayobject.h"

namespace velmora {

class CDisplayObject : public virtual IDisplayObject {
 public:
  int32_t GetX() const override { return x_; }
  int32_t GetY() const override { return y_; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  IDisplayObject* SetX(int32_t x) override {
    x_ = x;
    return this;
  }
  IDisplayObject* SetY(int32_t y) override {
    y_ = y;
    return this;
  }
  IDisplayObject* SetSize(int32_t width, int32_t height) override {
    width_ = width;
    height_ = height;
    return this;
  }
  int32_t GetAlpha() const override { return alpha_; }
  IDisplayObject* SetAlpha(int32_t alpha) override {
    alpha_ = alpha;
    return this;
  }
  int32_t GetXScale() const override { return xScale_; }
  int32_t GetYScale() const override { return yScale_; }
  IDisplayObject* SetScale(int32_t xScale, int32_t yScale) override {
    xScale_ = xScale;
    yScale_ = yScale;
    return this;
  }
  int32_t GetRotate() const override { return rotate_; }
  IDisplayObject* SetRotate(int32_t degrees) override {
    rotate_ = degrees;
    return this;
  }
  int32_t GetBlendMode() const override { return blendMode_; }
  IDisplayObject* SetBlendMode(int32_t mode) override {
    blendMode_ = mode;
    return this;
  }
  bool IsVisible() const override { return visible_; }
  IDisplayObject* SetVisible(bool visible) override {
    visible_ = visible;
    return this;
  }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t alpha_ = 255;
  int32_t xScale_ = 65536;
  int32_t yScale_ = 65536;
  int32_t rotate_ = 0;
  int32_t blendMode_ = BLEND_NORMAL;
  bool visible_ = true;
};

}  // namespace velmora
