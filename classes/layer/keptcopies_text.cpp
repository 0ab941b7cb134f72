// The copies that drawing keeps of the glyphs of text layers (keptcopies.h). Each
// character draws its glyph's cell through an image layer of its own, turned and scaled
// by the character, its block, its line, the text layer and every node above it. The
// character was charged when it was made for a copy at its own and its block's
// transforms (textkeeps.h); only what the others add beyond that is reckoned here, so
// that scaling a node that holds a page multiplies nothing unweighed.
#include <algorithm>

#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/layer/keptcopies.h"
#include "classes/text/ctextline.h"
#include "classes/text/textkeeps.h"

namespace velmora {

bool CReachBox::Through(const CTextTransform& transform) {
  TransformReach values;
  values.xScale.Include(transform.xscale);
  values.yScale.Include(transform.yscale);
  values.angle.Include(transform.rotate);
  return Through(values, false);
}

void CKeptCopies::AddDrawnAlone(const CTextLayer& layer, const TransformReach* reach) {
  Step own = StepOf(layer, nullptr);
  if (reach) {
    own.reach.Widen(*reach);
    own.reaches = true;
  }
  // The stage draws it on the screen after the tree, on no page.
  AddText(layer, own, {}, true);
}

void CKeptCopies::AddNewBlock(const CVelmoraLayer& root, const std::string* path, const CTextLayer& layer,
                              const CTextBlock& block) {
  if (!path) {
    AddBlock(block, nullptr, StepOf(layer, nullptr), {}, true);
    return;
  }
  for (const bool front : {true, false}) {
    Steps above;
    const CVelmoraLayer* node = Walk(root, *path, front, above);
    if (!node) continue;
    const std::shared_ptr<IDisplayObject> object = front ? node->PeekFront() : node->PeekBack();
    if (object.get() == &layer) AddBlock(block, nullptr, StepOf(*object, node), above, front);
  }
}

void CKeptCopies::AddText(const CTextLayer& layer, const Step& own, const Steps& above, bool front) {
  // A page that leaves through its tweens is drawn beside the new one.
  for (const CTextLayer::Lines* lines : {&layer.GetLines(), &layer.GetOutgoingLines()}) {
    for (const CTextLayer::LinePtr& line : *lines)
      for (const CTextLayer::BlockPtr& block : line->GetBlocks())
        AddBlock(*block, line.get(), own, above, front);
  }
}

void CKeptCopies::AddBlock(const CTextBlock& block, const IDisplayObject* line, const Step& layer,
                           const Steps& above, bool front) {
  const CTextTransform& entire = block.GetRestTransform();
  const CopyTarget* targets[2] = {&screen_, front ? nullptr : &next_};
  for (const CTextBlock::Chars* chars : {&block.GetChars(), &block.GetRubyChars()}) {
    for (const CTextLayer::CharPtr& character : *chars) {
      const std::shared_ptr<ILayer>& glyph = character->GetGlyphLayer();
      const auto* drawn = dynamic_cast<const CLayer*>(glyph.get());
      if (!drawn || !drawn->KeepsPreparedCopy()) continue;
      const std::shared_ptr<ISurface> picture = drawn->GetSurface();
      if (!picture) continue;
      const CTextTransform& own = character->GetRestTransform();
      const int32_t width = glyph->GetWidth();
      const int32_t height = glyph->GetHeight();
      // What the character was charged when it was made, on the game's screen.
      CTextProperty made;
      made.xscale = own.xscale;
      made.yscale = own.yscale;
      made.rotate = own.rotate;
      made.entirexscale = entire.xscale;
      made.entireyscale = entire.yscale;
      made.entirerotate = entire.rotate;
      const int64_t charged = TextKeeps::PreparedCopyBytes(width, height, made, next_.width, next_.height);
      int64_t most = 0;
      for (const CopyTarget* target : targets) {
        if (!target) continue;
        CReachBox box(width, height);
        bool shown = box.Through(own) && box.Through(entire) && (!line || box.Through(*line, nullptr)) &&
                     box.Through(*layer.transform, layer.reaches ? &layer.reach : nullptr);
        for (auto step = above.rbegin(); shown && step != above.rend(); ++step)
          shown = box.Through(*step->transform, step->reaches ? &step->reach : nullptr);
        if (!shown) continue;
        box.Through(target->matrix);
        most =
            std::max(most, box.Pixels(target->width, target->height) * picture->GetBytesPerPixel() - charged);
      }
      Keep(glyph, 0, most);
    }
  }
}

}  // namespace velmora
