#include "engine/stage/cstage.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/font/cfreetypefont.h"
#include "classes/font/crenderedfont.h"
#include "classes/font/csystemfont.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/cpsdloader.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/graphics/win32/cgdirenderer.h"
#include "classes/layer/clayer.h"
#include "classes/text/clinkabletextlayer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cmainwindow.h"
#include "engine/stage/rendererchain.h"

namespace velmora {

CStage::CStage(CMainWindow* window) : window(window) {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  softwareRendering = IsSoftwareRenderingForced();
  gameWidth = settings->GetInt("ini.Width");
  gameHeight = settings->GetInt("ini.Height");
  fileFactory = std::make_unique<CVelmoraPackFileFactory>();
  renderer = std::make_shared<CGraphicRenderer>();
  auto software = std::make_shared<CGdiRenderer>();
  renderer->Add(software, std::make_unique<CLayerFactory>(software), std::make_unique<CSurfaceFactory>());
  if (window) renderer->Init(window->GetWindowHandle());
  loaders = std::make_unique<CGraphicLoaders>(fileFactory.get());
  loaders->AddLoader(std::make_unique<CPng>());
  loaders->AddLoader(std::make_unique<CJpg>());
  loaders->AddLoader(std::make_unique<CPsdLoader>());
  surfaceManager = std::make_shared<CSurfaceManager>(renderer->GetSurfaceFactory(), loaders.get(),
                                                     settings->GetInt("ini.SurfaceCacheSize"));
  root = std::make_shared<CVelmoraLayer>();
  transitionLayer = std::make_shared<CLayer>(nullptr);
  AddMessageLayer("", 0);
  video = std::make_unique<CDsVideo>(window);
}

CStage::~CStage() {
  for (const auto& [name, tweens] : messageLayerTweens) {
    if (!messageLayers.count(name)) continue;
    for (int32_t id : tweens) AbortTween(id);
  }
}

void CStage::Update() {
  if (video->IsPlaying()) video->Update();
}

void CStage::Draw() {
  if (video->IsPlaying()) return;
  renderer->RenderStart();
  renderer->Clear();
  renderer->RenderEnd();
}

void CStage::Resize() {
  FitScreen();
  video->FitWindow();
}

void CStage::Flip() {
  transitionMode = 0;
  root->Flip();
}

void CStage::AddMessageLayer(const std::string& name, int32_t attach) {
  auto found = messageLayers.find(name);
  if (found == messageLayers.end()) {
    // A font file, a pre-rendered font, a system font: the first that opens a face wins.
    // Glyphs go into surfaces of the active back-end (none while no renderer is active).
    std::vector<std::shared_ptr<CFont>> fonts = {
        std::make_shared<CFreeTypeFont>(fileFactory.get()),
        std::make_shared<CRenderedFont>(loaders.get(), fileFactory.get()), std::make_shared<CSystemFont>()};
    auto glyphs = std::make_shared<CFontRenderer>(std::move(fonts), renderer->GetSurfaceFactory());
    auto layer = std::make_shared<CLinkableTextLayer>(std::move(glyphs), renderer->GetLayerFactory(),
                                                      renderer->GetSurfaceFactory());
    layer->SetEncoding(encoding);
    found = messageLayers.emplace(name, MessageLayer{layer, attach > 0}).first;
  } else if (attach != 0) {
    found->second.inTree = attach > 0;
  }
  currentMessageLayer = found->second.layer;
}

}  // namespace velmora
