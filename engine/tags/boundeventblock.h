// The callback that a layer, a tween, a sound or a link keeps for the block a tag bound
// to its event (setonclick, lyevent, lytween's end, setonsoundfinish, link).
//
// The block travels inside the callback, wherever the event's owner keeps it, so the
// engine can find it there again by the callback alone: the blocks of a load from
// elsewhere whose budget is spent are dropped wherever they wait
// (CVelmora::DropSpentForeignBlocks).
#pragma once

#include <cstdint>
#include <functional>

#include "engine/cscriptblock.h"

namespace velmora {

class CVelmora;

class BoundEventBlock {
 public:
  // Runs the block as an event of a layer of `type` (CVelmora::OnLayerEvent): a layer's
  // event, the end of a tween or of a sound.
  static BoundEventBlock LayerEvent(CVelmora& engine, int32_t type, bool penetration,
                                    const CScriptBlock& block);
  // Runs the block's jump, call or handler at once (CVelmora::JumpTo): a link's click.
  static BoundEventBlock Jump(CVelmora& engine, const CScriptBlock& block);

  void operator()() const;

  // The block that `callback` runs when it is one of these; else null.
  static const CScriptBlock* BlockOf(const std::function<void()>& callback);

 private:
  BoundEventBlock(CVelmora& engine, bool layerEvent, int32_t type, bool penetration,
                  const CScriptBlock& block)
      : engine_(&engine), layerEvent_(layerEvent), type_(type), penetration_(penetration), block_(block) {}

  CVelmora* engine_;
  bool layerEvent_;
  int32_t type_;
  bool penetration_;
  CScriptBlock block_;
};

}  // namespace velmora
