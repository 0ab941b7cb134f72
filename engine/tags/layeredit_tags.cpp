// The layer editing tag: lyedit inverts the colours of a layer's picture, adds or
// multiplies a colour, or draws another layer onto it.
//
// Pictures loaded by name are shared: by every layer showing the same file and by the
// surface cache, which hands the picture to later loads. A layer therefore edits a
// copy of its own whenever the surface manager holds its picture, and keeps it from
// then on.
//
// An edit of a large picture is long (a tenth of a second for a gigabyte): the copy and
// the edit ask the engine's stop check between rows. Told to end (the program ends, or
// the block is one from elsewhere past its budget), the edit keeps the rows it changed,
// shown as they are, and the block leaves no record, so that no load makes it again.
#include <memory>
#include <string>

#include "classes/base/clong32.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/rowstop.h"
#include "classes/graphics/surfaceedit.h"
#include "classes/layer/clayer.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

const char* const kNamedLayerMissing = "%s(%d): [%s %s=\"%s\"] 指定されたレイヤーが見つかりません。";
const char* const kNoSurface = "%s(%d): [%s id=\"%s\"] このレイヤーにはサーフェイスがありません。";
const char* const kNoPixels =
    "%s(%d): [%s id=\"%s\"] このレイヤーはピクセル操作できません。lycタグで useclickablethreshold を 1 "
    "にしないとピクセル操作できません。";

// Gives the node's layers `surface` (again), so that they draw its new pixels, and
// keeps their mask, which a new picture would drop.
void ShowPicture(CLayerSet& node, const std::shared_ptr<ISurface>& surface) {
  std::shared_ptr<ISurface> mask = node.GetMask();
  node.SetSurface(surface);
  if (mask) node.SetMask(mask);
}

// Draws the node's back-page look with its picture onto `target`, at the node's own
// position from the target's top-left corner.
void BlendInto(ISurface& target, CLayerSet& source) {
  auto renderer = std::make_shared<CNullRenderer>();
  renderer->SetRenderTarget(&target);
  CLayer layer(renderer);
  const std::shared_ptr<IDisplayObject> look = source.PeekBack();
  layer.SetX(look->GetX());
  layer.SetY(look->GetY());
  layer.SetAlpha(look->GetAlpha());
  layer.SetAnchorX(look->GetAnchorX());
  layer.SetAnchorY(look->GetAnchorY());
  layer.SetXScale(look->GetXScale());
  layer.SetYScale(look->GetYScale());
  layer.SetRotate(look->GetRotate());
  layer.SetReverseX(look->GetReverseX());
  layer.SetReverseY(look->GetReverseY());
  layer.SetClip(look->GetClip());
  layer.SetBlendMode(look->GetBlendMode());
  layer.SetVisible(look->IsVisible());
  layer.SetColorKey(source.GetColorKey());
  layer.SetSurface(source.GetSurface());
  layer.SetMask(source.GetMask());
  layer.Draw(CMatrix2D(), 255.0f);
}

}  // namespace

void CVelmora::TagLyEdit(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  std::shared_ptr<CLayerSet> node = stage->root->Find(id);
  if (!node) {
    Log(2, kNamedLayerMissing, caret.file.c_str(), block.line, block.command.c_str(), "id", id.c_str());
    return;
  }
  std::shared_ptr<ISurface> surface = node->GetSurface();
  if (!surface) {
    Log(2, kNoSurface, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  const RowStop::Check check = StopCheck();
  RowStop stop(&check);
  if (stage->surfaceManager->GetRefCount(surface.get()) > 0) {
    if (WeighedPictures(PixelBudgetInForce()).Refuses(surface->GetSize())) {
      LogPicturesPastBudget(block);
      return;
    }
    std::shared_ptr<ISurface> copy = CopySurface(*stage->surfaceFactory, *surface, &stop);
    if (!copy) {
      if (!stop.Stopped())
        Log(2, kNoPixels, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
      return;
    }
    stage->surfaceManager->Release(surface.get());
    ShowPicture(*node, copy);
    surface = copy;
  }

  const std::string mode = ParamText(block, "mode");
  const uint32_t colour = StrToULong32(ParamText(block, "color").c_str(), nullptr, 16);
  if (mode == "negative" || mode == "add" || mode == "multiply") {
    const PixelEdit edit = mode == "negative" ? PixelEdit::kNegative
                           : mode == "add"    ? PixelEdit::kAdd
                                              : PixelEdit::kMultiply;
    if (EditPixels(*surface, edit, colour, &stop)) {
      Log(2, kNoPixels, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
      return;
    }
    ShowPicture(*node, surface);
  } else if (mode == "blend") {
    const std::string sourceId = ParamText(block, "src");
    std::shared_ptr<CLayerSet> source = stage->root->Find(sourceId);
    if (!source) {
      Log(2, kNamedLayerMissing, caret.file.c_str(), block.line, block.command.c_str(), "src",
          sourceId.c_str());
      return;
    }
    // The drawing itself has no stop of its own: asked once before it.
    if (stop.Row(RowStop::kBytesBetweenChecks)) return;
    BlendInto(*surface, *source);
    ShowPicture(*node, surface);
  }
  if (!engineIssued && !stop.Stopped()) saveData->layerRecords[id].push_back(block);
}

}  // namespace velmora
