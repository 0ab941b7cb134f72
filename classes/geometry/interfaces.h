// The small geometry interfaces every display object and rectangle answers.
#pragma once

#include <cstdint>

namespace velmora {

// A read-only position. The protected constructors keep it from being made or copied on its own.
class IPoint {
 public:
  virtual ~IPoint() = default;
  virtual int32_t GetX() const = 0;
  virtual int32_t GetY() const = 0;

 protected:
  IPoint() = default;
  IPoint(const IPoint&) = default;
  // Assignment copies nothing, since the interface holds no state.
  IPoint& operator=(const IPoint&) { return *this; }
};

class ISize {
 public:
  virtual ~ISize() = default;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;

 protected:
  ISize() = default;
  ISize(const ISize&) = default;
  ISize& operator=(const ISize&) { return *this; }
};

// A rectangle answers both interfaces, its position through IPoint and its size through ISize, and
// adds its far edges.
class IRect : public IPoint, public ISize {
 public:
  virtual int32_t GetRight() const = 0;
  virtual int32_t GetBottom() const = 0;
};

}  // namespace velmora
