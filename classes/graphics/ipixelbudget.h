// A budget of pixels that what is being made must stay within. It is asked before new
// pixels are made, and for the surfaces that something takes into use, each counted
// once however many objects show it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/isurface.h"

namespace velmora {

class IPixelBudget {
 public:
  using Surfaces = std::vector<std::shared_ptr<ISurface>>;

  virtual ~IPixelBudget() = default;
  // Takes `bytes` of pixels not counted before, together with those of the surfaces
  // not counted yet. True, taking nothing, when they would pass the budget.
  virtual bool Take(int64_t bytes, const Surfaces& surfaces) = 0;
  // True when a new picture of `bytes` would pass the budget; nothing is taken either
  // way. Asked before a picture is decoded (ISurface::SetAdmission), whose surface is
  // taken once it is made.
  virtual bool Refuses(int64_t bytes) = 0;
};

}  // namespace velmora
