/*
 * Wraps a script block with its engine into a callback that, when called, either raises a layer
 * event or jumps to the block; BlockOf gets the block back from a std::function.
 */
#include "engine/tags/boundeventblock.h"

#include "engine/cvelmora.h"

namespace velmora {

BoundEventBlock BoundEventBlock::LayerEvent(CVelmora& engine, int32_t type, bool penetration,
                                            const CScriptBlock& block) {
  return BoundEventBlock(engine, true, type, penetration, block);
}

BoundEventBlock BoundEventBlock::Jump(CVelmora& engine, const CScriptBlock& block) {
  return BoundEventBlock(engine, false, 0, false, block);
}

void BoundEventBlock::operator()() const {
  if (layerEvent_) {
    engine_->OnLayerEvent(type_, penetration_, block_);
  } else {
    engine_->JumpTo(block_);
  }
}

const CScriptBlock* BoundEventBlock::BlockOf(const std::function<void()>& callback) {
  // target yields null unless the function holds exactly a BoundEventBlock, so other callbacks
  // give no block.
  const BoundEventBlock* bound = callback.target<BoundEventBlock>();
  return bound ? &bound->block_ : nullptr;
}

}  // namespace velmora
