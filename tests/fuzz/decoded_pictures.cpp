#include "tests/fuzz/decoded_pictures.h"

#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/cjpg.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"

namespace velmora::fuzz {
namespace {

// A loader that adds the bytes of every surface that its decode made, a failed one's
// too (a decode stopped halfway allocated its picture).
class CountingLoader : public IGraphicLoader {
 public:
  CountingLoader(std::unique_ptr<IGraphicLoader> loader, std::shared_ptr<int64_t> bytes)
      : loader_(std::move(loader)), bytes_(std::move(bytes)) {}

  void GetExtensions(std::vector<std::string>& extensions) const override {
    loader_->GetExtensions(extensions);
  }
  bool Load(ISurface* surface, CFile* file) override {
    const bool failed = loader_->Load(surface, file);
    if (surface) *bytes_ += surface->GetSize();
    return failed;
  }
  bool IsOwnFormat(CFile* file) override { return loader_->IsOwnFormat(file); }
  void SetStopCheck(StopCheck stopRequested) override { loader_->SetStopCheck(std::move(stopRequested)); }

 private:
  std::unique_ptr<IGraphicLoader> loader_;
  std::shared_ptr<int64_t> bytes_;
};

// Added last to a list of loaders, it is handed the list's stop check, and loads nothing.
class StopCheckTaker : public IGraphicLoader {
 public:
  void GetExtensions(std::vector<std::string>& extensions) const override { extensions.clear(); }
  bool Load(ISurface*, CFile*) override { return true; }
  void SetStopCheck(StopCheck stopRequested) override { taken = std::move(stopRequested); }

  StopCheck taken;
};

}  // namespace

DecodedPictures::DecodedPictures(CVelmora& engine) {
  CStage& stage = *engine.stage;
  // The stage's loaders, in its order.
  CGraphicLoaders counting(stage.fileFactory.get());
  counting.AddLoader(std::make_unique<CountingLoader>(std::make_unique<CPng>(), bytes_));
  counting.AddLoader(std::make_unique<CountingLoader>(std::make_unique<CJpg>(), bytes_));
  counting.AddLoader(std::make_unique<CountingLoader>(std::make_unique<CPsdLoader>(), bytes_));
  // The engine's stop check, which its list keeps and gives each loader added.
  auto taker = std::make_unique<StopCheckTaker>();
  StopCheckTaker& taken = *taker;
  stage.loaders->AddLoader(std::move(taker));
  const IGraphicLoader::StopCheck stopCheck = taken.taken;
  *stage.loaders = std::move(counting);
  stage.loaders->SetStopCheck(stopCheck);
}

Finding DecodedPictures::Judge(int64_t allowed) const {
  if (*bytes_ <= allowed) return "";
  return Found("a save from elsewhere's pictures were decoded past its budget",
               std::to_string(*bytes_) + " bytes decoded (at most " + std::to_string(allowed) + ")");
}

}  // namespace velmora::fuzz
