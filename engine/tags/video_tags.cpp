// The video tag. Without id it plays a movie over the game window and the engine waits
// in its video state until the movie ends or the skip rule of `skip` cuts it short
// (see CVelmora::Video); nothing of it is recorded, and a name that leads out of the
// game folder is logged and plays nothing. With id it plays a frame animation
// (MJA) as a layer of the tree, replacing whatever sat at that path, without waiting,
// and records the tag for replay.
#include <cstdint>
#include <memory>
#include <string>

#include "classes/graphics/cmja.h"
#include "classes/graphics/ipixelbudget.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedcopies.h"
#include "engine/tags/weighedpictures.h"

namespace velmora {
namespace {

const char* const kMovieMissing = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つかりません。";
const char* const kMovieUnsupported = "%s(%d): [%s file=\"%s\"] 指定されたファイルは非対応形式です。";
const char* const kMovieOutsideGame = "%s(%d): [%s file=\"%s\"] ゲームフォルダの外を指すため、再生しません。";

// A movie layer's player, with the bound of its later frames: a movie that a budget of
// pixels weighed by its first frame may not grow its picture past that frame's size
// afterwards. A larger frame is refused before it is decoded, and the picture keeps the
// frame it showed (CMja).
struct BoundMovie {
  class FirstFrameSize : public IPixelBudget {
   public:
    bool Take(int64_t bytes, const Surfaces&) override { return Refuses(bytes); }
    bool Refuses(int64_t bytes) override { return bytes > bytes_; }
    int64_t bytes_ = 0;
  };
  CMja player;
  FirstFrameSize firstFrame;
};

}  // namespace

void CVelmora::TagVideo(CScriptBlock& block, bool engineIssued) {
  if (FindParam(block, "id")) {
    PlayMovieLayer(block, engineIssued);
    return;
  }
  SetState(VIDEO);
  const std::string file = ParamText(block, "file");
  // A refused name ends the movie as a file that does not open does: the wait ends on
  // the next frame.
  if (stage->video->Open(file.c_str()))
    Log(1, kMovieOutsideGame, caret.file.c_str(), block.line, block.command.c_str(), file.c_str());
  videoSkipMode = ParamInt(block, "skip", 1);
}

void CVelmora::PlayMovieLayer(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  const std::string file = ParamText(block, "file");
  std::shared_ptr<CFile> stream(stage->fileFactory->Create());
  if (!stream || (stream->Open(file.c_str()) && stream->Open((file + ".mja").c_str()))) {
    Log(1, kMovieMissing, caret.file.c_str(), block.line, block.command.c_str(), file.c_str());
    return;
  }
  auto bound = std::make_shared<BoundMovie>();
  const std::shared_ptr<CMja> movie(bound, &bound->player);
  std::shared_ptr<ISurface> picture = stage->surfaceFactory->Create();
  // The first frame is weighed before it is decoded, and the picture it made taken.
  WeighedPictures pictures(PixelBudgetInForce());
  if (picture) picture->SetAdmission(pictures.Budget());
  const bool unsupported = !picture || movie->Open(picture.get(), stream, ParamOn(block, "loop"));
  if (picture) picture->SetAdmission(nullptr);
  if (unsupported) {
    Log(1, kMovieUnsupported, caret.file.c_str(), block.line, block.command.c_str(), file.c_str());
    return;
  }
  // A named list rather than a braced one: GCC 12 at -O2 takes the freeing of the
  // braced list's copy for one of a pointer inside it (-Wfree-nonheap-object).
  IPixelBudget::Surfaces shown;
  shown.push_back(picture);
  if (pictures.PastBudget() || pictures.Refuses(shown)) {
    LogPicturesPastBudget(block);
    return;
  }
  if (pictures.Budget()) {
    // Asked by the player alone, which lives as long as the bound.
    bound->firstFrame.bytes_ = picture->GetSize();
    picture->SetAdmission(&bound->firstFrame);
  }
  std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
  layer->SetSurface(picture);
  layer->SetAnchorX(layer->GetWidth() / 2);
  layer->SetAnchorY(layer->GetHeight() / 2);
  auto node = std::make_shared<CVelmoraLayer>(stage->surfaceManager, layer, movie);
  if (NewNodePastBudget(*this, block, node, id)) return;
  TagLyDel(block, engineIssued);
  stage->root->Insert(id, node);
  if (!engineIssued) saveData->layerRecords[id] = {block};
}

}  // namespace velmora
