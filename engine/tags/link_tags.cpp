// The link tags: text printed between link and /link becomes clickable in the current
// message layer and runs the jump, call or handler of its link block when clicked; a
// click disables every link of the layer until linkenable or linkreset.
#include "classes/text/clinkabletextlayer.h"
#include "engine/cvelmora.h"
#include "engine/tags/boundeventblock.h"

namespace velmora {

void CVelmora::TagLink(CScriptBlock& block, bool engineIssued) {
  // The target resolves in the script that printed the link, also when the click comes
  // later from another script or from a replayed page.
  if (!block.params.count("file")) block.params["file"] = caret.file;
  if (CLinkableTextLayer* layer = MessageLayerLinks()) layer->BeginLink(BoundEventBlock::Jump(*this, block));
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagLinkEnd(CScriptBlock& block, bool engineIssued) {
  if (CLinkableTextLayer* layer = MessageLayerLinks()) layer->EndLink();
  if (!engineIssued) RecordPageBlock(block);
}

void CVelmora::TagLinkReset(CScriptBlock&, bool) {
  if (CLinkableTextLayer* layer = MessageLayerLinks()) layer->EnableLinks();
}

void CVelmora::TagLinkDisable(CScriptBlock&, bool) {
  if (CLinkableTextLayer* layer = MessageLayerLinks()) layer->DisableLinks();
}

}  // namespace velmora
