// The graphics side of the engine: renderer, layer tree, message layers, screen fit
// and the movie player.
//
// Holds only what the engine needs so far: the game size, the software-rendering
// choice, the renderer chain (the software renderer alone, so far) with the image
// loaders and the surface cache, the layer tree, the message-layer registry (layers
// that show nothing, each with its glyph renderer and fonts), the sliders, a transition
// layer whose opacity is kept, and a movie player that never plays. Frames are
// presented empty. The graphics subsystem replaces it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "classes/file/cvelmorapackfilefactory.h"
#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cgraphicrenderer.h"
#include "classes/graphics/csurfacemanager.h"
#include "classes/layer/cuislider.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/layer/ilayer.h"
#include "classes/text/ctextlayer.h"
#include "classes/video/cdsvideo.h"

namespace velmora {

class CMainWindow;

class CStage {
 public:
  struct MessageLayer {
    std::shared_ptr<CTextLayer> layer;
    bool inTree = false;
  };

  // `window` may be null (tests); the stage does not own it.
  explicit CStage(CMainWindow* window);
  ~CStage();
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // The per-frame input pass over the tree.
  void Update();
  void Draw();
  void FitScreen() {}
  // After the window's size or full-screen state changed.
  void Resize();
  // Ends a transition and makes every back page the front page.
  void Flip();
  // Creates or selects the message layer `name` and makes it current; attach > 0
  // puts it into the tree, < 0 takes it out, 0 leaves a known layer where it is.
  void AddMessageLayer(const std::string& name, int32_t attach);
  int32_t GetWidth() const { return gameWidth; }
  int32_t GetHeight() const { return gameHeight; }
  std::shared_ptr<IGraphicRenderer> GetRenderer() const { return renderer; }

  std::unique_ptr<CVelmoraPackFileFactory> fileFactory;
  // Built before the layer tree and the message layers and gone after them: layers
  // release their pictures into the cache when they go, and the message layers' glyph
  // renderers draw with the chain's surface factory and the loaders.
  std::shared_ptr<CGraphicRenderer> renderer;
  std::unique_ptr<CGraphicLoaders> loaders;
  std::shared_ptr<CSurfaceManager> surfaceManager;
  std::shared_ptr<CVelmoraLayer> root;
  // Shows the next screen during a transition; a cross-fade tweens its opacity.
  std::shared_ptr<ILayer> transitionLayer;
  // 0 none, 1 cross-fade, 2 rule.
  int32_t transitionMode = 0;
  // Updated and drawn after the tree, in name order.
  std::map<std::string, std::unique_ptr<CUISlider>> sliders;
  // The encoding that new message layers get (0 Shift_JIS, 2 UTF-8).
  int32_t encoding = 0;
  std::map<std::string, MessageLayer> messageLayers;
  std::map<std::string, std::set<int32_t>> messageLayerTweens;
  std::shared_ptr<CTextLayer> currentMessageLayer;
  float fitScale = 1.0f;
  float fitOffsetX = 0.0f;
  float fitOffsetY = 0.0f;
  CMainWindow* window;
  bool softwareRendering = false;
  std::unique_ptr<CDsVideo> video;
  int32_t gameWidth = 0;
  int32_t gameHeight = 0;
};

}  // namespace velmora
