#include "engine/stage/cstage.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/font/cfontrenderer.h"
#include "classes/graphics/cblitrect.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/screenchanges.h"
#include "classes/graphics/win32/cdxrenderer.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cmainwindow.h"
#include "engine/stage/offscreenrenderer.h"
#include "engine/stage/rendererchain.h"
#include "engine/stage/transitionpictures.h"
#include "platform/debugoutput/debug_output.h"

namespace velmora {
namespace {

// Sets every alpha byte of a 32-bit picture in memory; a picture that cannot be read
// (a texture drawn into) is left alone.
void MakeOpaque(ISurface& picture) {
  if (picture.GetBytesPerPixel() != 4) return;
  picture.Lock();
  for (int32_t y = 0; y < picture.GetHeight(); ++y) {
    uint8_t* row = picture.GetRow(y);
    if (!row) break;
    for (int32_t x = 0; x < picture.GetWidth(); ++x) row[x * 4 + 3] = 0xFF;
  }
  picture.Unlock();
}

}  // namespace

CStage::CStage(CMainWindow* window)
    : renderer(std::make_shared<CGraphicRenderer>()),
      ruleSurface(std::make_shared<CSurface>()),
      window(window),
      screenshot(std::make_shared<CSurface>()) {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  const bool forced = IsSoftwareRenderingForced();
  AddRenderers(*renderer, forced);
  renderer->Init(window ? window->GetWindowHandle() : platform::WindowHandle());
  softwareRendering = forced || std::dynamic_pointer_cast<CGdiRenderer>(renderer->GetActive()) != nullptr;

  gameWidth = settings->GetInt("ini.Width");
  gameHeight = settings->GetInt("ini.Height");
  sideCut = settings->GetBool("ini.SideCut");
  if (gameWidth == 0) gameWidth = renderer->GetWidth();
  if (gameHeight == 0) gameHeight = renderer->GetHeight();

  layerFactory = renderer->GetLayerFactory();
  surfaceFactory = renderer->GetSurfaceFactory();
  if (!layerFactory || !surfaceFactory) {
    auto offscreen = std::make_shared<COffscreenRenderer>();
    offscreen->Start(gameWidth, gameHeight);
    offscreen_ = offscreen;
    offscreenLayers_ = std::make_unique<CLayerFactory>(offscreen_);
    offscreenSurfaces_ = std::make_unique<CSurfaceFactory>();
    layerFactory = offscreenLayers_.get();
    surfaceFactory = offscreenSurfaces_.get();
  }

  fileFactory = std::make_unique<CVelmoraPackFileFactory>();
  loaders = std::make_unique<CGraphicLoaders>(fileFactory.get());
  loaders->AddLoader(std::make_unique<CPng>());
  loaders->AddLoader(std::make_unique<CJpg>());
  loaders->AddLoader(std::make_unique<CPsdLoader>());
  surfaceManager = std::make_shared<CSurfaceManager>(surfaceFactory, loaders.get(),
                                                     settings->GetInt("ini.SurfaceCacheSize"));
  root = std::make_shared<CVelmoraLayer>(surfaceManager);
  CreateTransition();
  AddMessageLayer("", 0);
  CreateSideBars();
  const std::string sidePictureName = settings->GetString("ini.SidePicture");
  if (!sidePictureName.empty()) {
    sidePicture = std::make_shared<CSurface>();
    if (loaders->LoadFile(sidePicture.get(), sidePictureName)) sidePicture.reset();
  }
  FitScreen();
  video = std::make_unique<CDsVideo>(window);
}

CStage::~CStage() {
  for (const auto& [name, tweens] : messageLayerTweens) {
    if (!messageLayers.count(name)) continue;
    for (int32_t id : tweens) AbortTween(id);
  }
  // The tree hands its pictures back to the surface manager: it goes first.
  root.reset();
  // Cached glyphs are surfaces of this back-end: none may outlive it.
  if (surfaceFactory) CFontRenderer::ReleaseCachedGlyphs(*surfaceFactory);
}

void CStage::CreateTransition() {
  transitionLayer = layerFactory->Create();
  ReleaseTransitionPictures();
}

void CStage::MakeTransitionPictures() {
  if (transitionSurface_ && transitionSurface_->GetWidth() == 0 &&
      !transitionSurface_->Init(gameWidth, gameHeight, ISurface::PIXEL_X8R8G8B8,
                                ISurface::FLAG_RENDER_TARGET)) {
    transitionSurface_->Lock();
    transitionSurface_->Fill(0xff000000u);
    transitionSurface_->Unlock();
    if (transitionLayer) transitionLayer->SetSurface(transitionSurface_);
    backPageDirty = true;
  }
  if (transitionMask && transitionMask->GetWidth() == 0 &&
      transitionMask->Init(gameWidth, gameHeight, ISurface::PIXEL_A8, 0) &&
      transitionMask->Init(gameWidth, gameHeight, ISurface::PIXEL_A8R8G8B8, 0))
    transitionMask.reset();
}

void CStage::ReleaseTransitionPictures() {
  transitionSurface_ = surfaceFactory->Create();
  if (transitionLayer) transitionLayer->SetSurface(transitionSurface_);
  transitionMask = surfaceFactory->Create();
  ruleSurface = std::make_shared<CSurface>();
}

void CStage::CreateSideBars() {
  sideBar1 = layerFactory->Create();
  sideBar2 = layerFactory->Create();
  sideBarSurface = surfaceFactory->Create();
  if (sideBar1) sideBar1->SetSurface(sideBarSurface);
  if (sideBar2) sideBar2->SetSurface(sideBarSurface);
}

IGraphicRenderer& CStage::Output() const {
  if (offscreen_) return *offscreen_;
  return *renderer;
}

std::shared_ptr<IGraphicRenderer> CStage::GetRenderer() const {
  if (offscreen_) return offscreen_;
  return renderer;
}

void CStage::Update() {
  if (video->IsPlaying()) video->Update();
  if (transitionMode != 0) return;
  root->Update(screenMatrix, 255.0f);
  for (const auto& [name, slider] : sliders) slider->Update(screenMatrix, 255.0f);
  for (const auto& [name, entry] : messageLayers)
    if (!entry.inTree) entry.layer->Update(screenMatrix, 255.0f);
}

void CStage::Draw() {
  if (video->IsPlaying()) {
    DrawMovie();
    return;
  }
  if (moviePicture_ || movieLayer_ || movieShown_) ReleaseMoviePicture();
  IGraphicRenderer& output = Output();
  CDrawingStop::Scope drawing(drawStop, output);
  const bool clear = clearFrames != 0 || root->GetChildren().empty();
  // A frame that shows what the frame before it showed counts as one that cleared too.
  if (clearFrames != 0) --clearFrames;
  if (transitionMode != 0) {
    // Every frame of a transition shows a new picture.
    Present(output, clear, nullptr);
    frames_[shownFrame_].Forget();
    drawnPixels_ = drawing.Drawn();
    return;
  }
  // The pass runs as always, but the layers only say what they would draw: the frame
  // is drawn and presented when that, or something the pass cannot see, changed.
  CDrawList& next = frames_[1 - shownFrame_];
  {
    CDrawList::CRecording recording(next, clear);
    DrawPasses();
  }
  const uint64_t changes = GetScreenChangeCount();
  if (changes == shownChanges_ && !next.DiffersFrom(frames_[shownFrame_])) return;
  shownChanges_ = changes;
  Present(output, clear, &next);
  shownFrame_ = 1 - shownFrame_;
  drawnPixels_ = drawing.Drawn();
  // What an unfinished frame shows is no frame: the next one draws whole.
  if (drawing.GaveWay()) frames_[shownFrame_].Forget();
}

void CStage::Present(IGraphicRenderer& output, bool clear, const CDrawList* recorded) {
  output.RenderStart();
  if (clear) output.Clear();
  if (recorded) {
    recorded->Replay();
  } else {
    DrawPasses();
  }
  output.RenderEnd();
}

void CStage::DrawPasses() {
  root->Draw(screenMatrix, 255.0f);
  if (transitionMode != 0) DrawTransition();
  for (const auto& [name, slider] : sliders) slider->Draw(screenMatrix, 255.0f);
  for (const auto& [name, entry] : messageLayers)
    if (!entry.inTree) entry.layer->Draw(screenMatrix, 255.0f);
  if (sideBar1) sideBar1->Draw(identityMatrix, 255.0f);
  if (sideBar2) sideBar2->Draw(identityMatrix, 255.0f);
  if (controlSource_ && controlLayer_) controlLayer_->Draw(identityMatrix, 255.0f);
}

void CStage::ShowControl(ISurface* picture, int32_t x, int32_t y, uint32_t version) {
  if (!picture) {
    controlSource_ = nullptr;
    controlLayer_.reset();
    controlSurface_.reset();
    return;
  }
  if (!controlLayer_) controlLayer_ = layerFactory->Create();
  if (!controlLayer_) return;
  controlLayer_->SetX(x);
  controlLayer_->SetY(y);
  if (picture == controlSource_ && version == controlVersion_) return;
  const int32_t width = picture->GetWidth();
  const int32_t height = picture->GetHeight();
  if (!controlSurface_ || controlSurface_->GetWidth() != width || controlSurface_->GetHeight() != height) {
    controlSurface_ = surfaceFactory->Create();
    if (!controlSurface_ || controlSurface_->Init(width, height, ISurface::PIXEL_X8R8G8B8, 0)) {
      controlSurface_.reset();
      controlSource_ = nullptr;
      return;
    }
  }
  const CRect whole(0, 0, width, height, true);
  CopySurfaceRect(controlSurface_.get(), picture, CBlitRect(whole, whole, nullptr, nullptr));
  // The layer's picture changed under it.
  controlLayer_->SetSurface(controlSurface_);
  controlSource_ = picture;
  controlVersion_ = version;
}

void CStage::DrawTransition() {
  // A cross-fade at nothing shows none of the next screen: its picture is made and
  // drawn at the first frame that shows some of it.
  if (transitionMode == 1 && transitionLayer && transitionLayer->GetAlpha() <= 0) return;
  MakeTransitionPictures();
  if (!transitionLayer || !transitionSurface_) return;
  // A rule wipe needs its mask: without one it would show the next screen whole.
  if (transitionMode == 2 && !transitionMask) return;
  IGraphicRenderer& output = Output();
  if (backPageDirty || root->IsTweening()) {
    // Tells a watching debugger that the next screen is drawn again.
    platform::WriteDebugOutput("#");
    backPageDirty = false;
    transitionSurface_->Lock();
    transitionSurface_->Fill(0xff000000u);
    transitionSurface_->Unlock();
    output.SetRenderTarget(transitionSurface_.get());
    root->DrawBack(identityMatrix, 255.0f);
    output.SetRenderTarget(nullptr);
    // Pictures without alpha leave any alpha byte behind; the rule wipe multiplies the
    // mask into it, so the picture must be opaque.
    MakeOpaque(*transitionSurface_);
    // The layer's picture changed under it.
    transitionLayer->SetSurface(transitionSurface_);
  }
  if (transitionMode == 2) {
    WriteRuleMask(*transitionMask, *ruleSurface, transitionLevel, transitionVague);
    transitionLayer->SetMask(transitionMask);
  }
  transitionLayer->Draw(screenMatrix, 255.0f);
}

void CStage::Resize() {
  if (auto hardware = std::dynamic_pointer_cast<CDxRenderer>(renderer->GetActive())) {
    if (window) hardware->ChangeDisplayMode(window->GetWindowHandle(), ISurface::PIXEL_X8R8G8B8, true);
    // The reset emptied the transition picture.
    if (transitionMode != 0) backPageDirty = true;
  }
  FitScreen();
  video->FitWindow();
}

void CStage::Flip() {
  if (transitionMode == 2 && transitionLayer) transitionLayer->SetMask(nullptr);
  if (transitionMode != 0) ReleaseTransitionPictures();
  transitionMode = 0;
  backPageDirty = true;
  root->Flip();
}

void CStage::RemoveLayer(const std::string& path, std::list<std::string>* removed) {
  std::unordered_set<std::string> paths;
  root->CollectPaths(path, paths);
  if (removed) removed->insert(removed->end(), paths.begin(), paths.end());
  root->Insert(path, nullptr);
}

}  // namespace velmora
