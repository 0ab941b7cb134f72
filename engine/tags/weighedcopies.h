// The copies that drawing keeps of the image layers a block makes or whose transform it
// sets, and of the glyphs of the text under that transform beyond what the text was
// weighed when it was made (classes/layer/keptcopies.h), weighed against the budget of
// pixels in force (CVelmora::PixelBudgetInForce), and the area those layers make every
// frame draw against the bound of a block from elsewhere's load
// (CVelmora::FrameAreaInForce, framearea.h), before the block changes anything: a
// lyprop that scales, turns, mirrors or clips, a lytween of a scale or the rotation over
// its whole course (of a node, or of a message layer by "~name"), a new layer or movie
// under the parents' transforms, an animation's frame, text printed under a transform. A
// block whose copies would pass the budget makes nothing of what it would have, logged
// as pictures past the budget are, and later blocks run on. The game's own blocks weigh
// nothing, and drawing what the budget took costs what drawing costs.
//
// Each function answers true when the block must make nothing.
#pragma once

#include <memory>
#include <string>

#include "classes/layer/transformreach.h"
#include "classes/text/ctextlayer.h"
#include "engine/cscriptblock.h"

namespace velmora {

class CReplayBudget;
class CVelmora;
class CVelmoraLayer;
class IDisplayObject;
class ILayer;

// lyprop's parameters on `node`, found at `id`: the back page takes them, split from the
// front page first (as CVelmoraLayer::ApplyParams splits it).
bool PropsPastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const std::string& id);
// A tween of `node` at `id` whose scales or rotation reach `reach`: both pages move.
bool TweenPastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const std::string& id, const TransformReach& reach);
// `node`, an image layer's node not yet in the tree, to be put at `id`.
bool NewNodePastBudget(CVelmora& engine, const CScriptBlock& block,
                       const std::shared_ptr<CVelmoraLayer>& node, const std::string& id);
// lyprop's parameters on the message layer `name` ("~name"), which change `layer` at
// once, in the tree or drawn alone over it.
bool MessagePropsPastBudget(CVelmora& engine, const CScriptBlock& block, const std::string& name,
                            const std::shared_ptr<IDisplayObject>& layer);
// A tween of the message layer `name` whose scales or rotation reach `reach`. A layer
// in the tree keeps the reach with its node, for the blocks weighed after it.
bool MessageTweenPastBudget(CVelmora& engine, const CScriptBlock& block, const std::string& name,
                            const std::shared_ptr<IDisplayObject>& layer, const TransformReach& reach);
// What a message layer asks of each block of text it places while `budget` weighs it
// (CTextLayer::SetCopiesCheck): the copies of its glyphs through the transforms of the
// layer `name` and of the nodes above it. None without a budget.
CTextLayer::CopiesCheck TextCopiesCheck(CVelmora& engine, CReplayBudget* budget, const std::string& name);

// `frame` joining `animation`, the back page of `node` at `id`, or of a new node to be
// put there.
bool FramePastBudget(CVelmora& engine, const CScriptBlock& block, const std::shared_ptr<CVelmoraLayer>& node,
                     const IDisplayObject& animation, const std::shared_ptr<ILayer>& frame,
                     const std::string& id);

}  // namespace velmora
