/*
 * Holds the text areas and backlog page boxes that a save brings within the screen's extent.
 * HoldSavedPageSizes walks the default text property, each layer's page-start stack, the backlog's
 * property stacks and its pages' boxes. A screen whose width or height is zero or less leaves all
 * of them as they were.
 */
#include "engine/savedata/foreign/foreignpagesizes.h"

#include <algorithm>
#include <vector>

#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

// True also for a screen without extent, so HoldStack then rebuilds nothing, just as HoldTextArea
// would change nothing.
bool AreaWithin(const CTextProperty& property, int32_t screenWidth, int32_t screenHeight) {
  return screenWidth <= 0 || screenHeight <= 0 ||
         (property.width <= screenWidth && property.height <= screenHeight);
}

// The stack with every entry held; a stack whose entries all fit stays the one it was,
// its entries shared.
void HoldStack(CFontStack& stack, int32_t screenWidth, int32_t screenHeight) {
  // Held in a copy: the stack is replaced only when some entry changed.
  std::vector<CFontProperty> entries(stack.begin(), stack.end());
  bool held = false;
  for (CFontProperty& entry : entries) {
    if (AreaWithin(entry, screenWidth, screenHeight)) continue;
    HoldTextArea(entry, screenWidth, screenHeight);
    held = true;
  }
  if (held) stack = CFontStack(entries.begin(), entries.end());
}

}  // namespace

void HoldTextArea(CTextProperty& property, int32_t screenWidth, int32_t screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return;
  property.width = std::min(property.width, screenWidth);
  property.height = std::min(property.height, screenHeight);
}

void HoldPageBox(CBackLog::Box& box, int32_t screenWidth, int32_t screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return;
  const float width = static_cast<float>(screenWidth);
  const float height = static_cast<float>(screenHeight);
  // Each corner is clamped into the screen. On 800 x 600, a box from (-50, 100) to (16000, 900)
  // becomes (0, 100) to (800, 600).
  for (IDisplayObject::Point* corner : {&box.min_corner(), &box.max_corner()}) {
    corner->x(std::clamp(corner->x(), 0.0f, width));
    corner->y(std::clamp(corner->y(), 0.0f, height));
  }
}

void HoldSavedPageSizes(CGameState& state, CBackLog& backlog, int32_t screenWidth, int32_t screenHeight) {
  HoldTextArea(state.defaultFont, screenWidth, screenHeight);
  for (auto& [layer, stack] : state.pageStartProperties) HoldStack(stack, screenWidth, screenHeight);
  for (CBackLog::PropertyStack& stack : backlog.GetPageProperties())
    for (CFontProperty& property : stack) HoldTextArea(property, screenWidth, screenHeight);
  for (CBackLog::CPage& page : backlog.GetPages()) {
    HoldPageBox(page.box, screenWidth, screenHeight);
    // The placed box is reset to the held box, so it carries no place from the save.
    page.placedBox = page.box;
  }
}

}  // namespace velmora
