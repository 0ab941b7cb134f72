// The graphics side of the engine: it chooses the renderer, owns the image loaders,
// the surface cache and the root of the layer tree, and draws every frame: the tree,
// the screen transition, the sliders, the message layers kept outside the tree and
// the side bars.
//
// The game has a fixed coordinate space (the game size). The screen fit maps it onto
// the window with one scale and an offset: the picture keeps its aspect ratio and the
// bands beside it show the side bars, or, with SideCut, it covers the window and the
// overflow is cut off evenly. The input state gets the inverse, so that the pointer
// is reported in game coordinates.
//
// A screen transition shows the back pages of the tree (drawn into the transition
// layer's picture) over the front pages: a cross-fade tweens that layer's opacity, a
// rule wipe builds its mask every frame from a greyscale rule image. Flip ends it.
//
// When no renderer of the chain starts (no window, as in unit tests), the stage draws
// into a picture of the game size in memory that is never shown, so that layers,
// transitions and screenshots behave as on screen.
//
// The engine and its tag handlers read and write the members directly.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "classes/file/cvelmorapackfilefactory.h"
#include "classes/file/filewrites.h"
#include "classes/geometry/cmatrix2d.h"
#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/cgraphicrenderer.h"
#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacemanager.h"
#include "classes/graphics/rowstop.h"
#include "classes/layer/cdrawlist.h"
#include "classes/layer/cuislider.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/layer/drawingstop.h"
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
  // The largest screenshot side that savess writes.
  static constexpr int32_t kMaxScreenShotSide = 8192;

  // `window` may be null (tests); the stage does not own it.
  explicit CStage(CMainWindow* window);
  ~CStage();
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  // The per-frame input pass over the tree; none while a transition runs. Steps the
  // movie player while it plays.
  void Update();
  // Draws and presents one frame, the game or the movie while one plays, unless it
  // would show what the window shows already. A request to end the program leaves the
  // frame unfinished (drawStop).
  void Draw();
  // Recomputes the screen fit and the side bars from the renderer's size.
  void FitScreen();
  // After the window's size or full-screen state changed.
  void Resize();
  // Ends a transition and makes every back page the front page.
  void Flip();
  // Removes the node at the path with everything below it; appends the removed paths
  // to `removed` when given.
  void RemoveLayer(const std::string& path, std::list<std::string>* removed = nullptr);
  // Creates or selects the message layer `name` and makes it current; attach > 0
  // puts it into the tree, < 0 takes it out, 0 leaves a known layer where it is.
  void AddMessageLayer(const std::string& name, int32_t attach);
  // The tween setter of the rule wipe.
  void SetTransitionLevel(int32_t level) { transitionLevel = level; }
  // Copies the presented frame (side bars included) into the screenshot.
  void TakeScreenShot();
  // Writes the last screenshot without the side bars, scaled to width x height, as a
  // PNG file in the save folder (".png" added to a name without extension). Returns
  // the name written, or the empty string when nothing was written: no screenshot
  // yet, a size outside 1..kMaxScreenShotSide, a name that leaves the save folder, a
  // file there that is not a PNG picture (`notAPicture` then tells so), a file that
  // the file layer does not let `namer` write (filewrites.h; `refusal` then tells why),
  // a file that cannot be created, or work that workStop ended.
  std::string SaveScreenShot(const std::string& file, int32_t width, int32_t height,
                             bool* notAPicture = nullptr, FileNamer namer = FileNamer::kEngine,
                             FileWriteRefusal* refusal = nullptr);
  // A control that the engine draws over everything else (the text field): a copy of
  // its picture at (x, y) in window pixels, taken again when `version` changes; null
  // shows none.
  void ShowControl(ISurface* picture, int32_t x, int32_t y, uint32_t version);
  // The renderer that draws: the chain's active one, or the picture in memory.
  std::shared_ptr<IGraphicRenderer> GetRenderer() const;
  // The pixels that the layers of the last frame drawn prepared and blended
  // (classes/layer/drawingstop.h): what drawing it cost.
  int64_t DrawnPixels() const { return drawnPixels_; }
  int32_t GetWidth() const { return gameWidth; }
  int32_t GetHeight() const { return gameHeight; }

  ILayerFactory* layerFactory = nullptr;
  ISurfaceFactory* surfaceFactory = nullptr;
  std::unique_ptr<CVelmoraPackFileFactory> fileFactory;
  // Built before the layer tree and the message layers and gone after them: layers
  // release their pictures into the cache when they go, and the message layers' glyph
  // renderers draw with the chain's surface factory and the loaders.
  std::shared_ptr<CGraphicRenderer> renderer;
  std::unique_ptr<CGraphicLoaders> loaders;
  // What long work on the stage's pictures (a screenshot's scaling and encoding) asks
  // between rows (RowStop): the engine's stop check. Empty asks nothing.
  RowStop::Check workStop;
  // What drawing a frame asks between its layers (classes/layer/drawingstop.h): the
  // engine's stop check. Empty asks nothing.
  CDrawingStop::Check drawStop;
  std::shared_ptr<CSurfaceManager> surfaceManager;
  std::shared_ptr<CVelmoraLayer> root;
  // Shows the next screen during a transition; a cross-fade tweens its opacity.
  std::shared_ptr<ILayer> transitionLayer;
  // The transition's pictures take memory only while a transition runs: the next
  // screen and the mask are made when its first frame that shows some of the next
  // screen is drawn, and they and the rule image are given back when it ends (Flip).
  // The transition layer's mask during a rule wipe; empty when no mask format could
  // be made (a rule wipe is then not drawn).
  std::shared_ptr<ISurface> transitionMask;
  // The 8-bit rule image of the game size; the transition tag makes it.
  std::shared_ptr<CSurface> ruleSurface;
  // 0 none, 1 cross-fade, 2 rule.
  int32_t transitionMode = 0;
  int32_t transitionLevel = 0;
  int32_t transitionVague = 32;
  // The back page must be drawn into the transition layer again.
  bool backPageDirty = true;
  // The encoding that new message layers get (0 Shift_JIS, 2 UTF-8).
  int32_t encoding = 0;
  // The engine's generator, which new message layers draw random reveal orders from;
  // null for their own.
  CTextLayer::RandomEngine* randomEngine = nullptr;
  // The check that new message layers ask while they lay out a long text (the engine's
  // request to end the program); none when empty.
  CTextLayer::StopCheck textStopCheck;
  std::map<std::string, MessageLayer> messageLayers;
  std::map<std::string, std::set<int32_t>> messageLayerTweens;
  std::shared_ptr<CTextLayer> currentMessageLayer;
  // Updated and drawn after the tree, in name order.
  std::map<std::string, std::unique_ptr<CUISlider>> sliders;
  float fitScale = 1.0f;
  float fitOffsetX = 0.0f;
  float fitOffsetY = 0.0f;
  CMainWindow* window;
  bool softwareRendering = false;
  std::unique_ptr<CDsVideo> video;
  const CMatrix2D identityMatrix;
  // Game coordinates to window coordinates.
  CMatrix2D screenMatrix;
  bool sideCut = false;
  std::shared_ptr<ILayer> sideBar1;
  std::shared_ptr<ILayer> sideBar2;
  std::shared_ptr<ISurface> sideBarSurface;
  std::shared_ptr<CSurface> sidePicture;
  std::shared_ptr<CSurface> screenshot;
  int32_t gameWidth = 0;
  int32_t gameHeight = 0;
  // Frames that still clear the screen whatever the tree holds.
  int32_t clearFrames = 2;

 private:
  void CreateTransition();
  void MakeTransitionPictures();
  void ReleaseTransitionPictures();
  void CreateSideBars();
  void DrawTransition();
  // The tree, the transition, the sliders, the message layers outside the tree and the
  // side bars, in this order.
  void DrawPasses();
  // Draws a frame, the recorded one or else the passes, and presents it.
  void Present(IGraphicRenderer& output, bool clear, const CDrawList* recorded);
  // The movie's frame in place of the game's; its picture is copied in when it changed.
  void DrawMovie();
  void ShowMovieFrame(const platform::MovieFrame& frame);
  void ReleaseMoviePicture();
  // The renderer the layers draw through: the chain, or the picture in memory.
  IGraphicRenderer& Output() const;

  // The picture in memory that stands in for the screen when no renderer started.
  std::shared_ptr<IGraphicRenderer> offscreen_;
  std::unique_ptr<ILayerFactory> offscreenLayers_;
  std::unique_ptr<ISurfaceFactory> offscreenSurfaces_;
  // The transition layer's picture, redrawn from the back pages.
  std::shared_ptr<ISurface> transitionSurface_;
  // The frame shown last and the one being recorded.
  std::array<CDrawList, 2> frames_;
  int32_t shownFrame_ = 0;
  // The screen-change count the frame shown last saw.
  uint64_t shownChanges_ = 0;
  int64_t drawnPixels_ = 0;
  // The control shown over everything, and what its picture was copied from.
  std::shared_ptr<ILayer> controlLayer_;
  std::shared_ptr<ISurface> controlSurface_;
  const ISurface* controlSource_ = nullptr;
  uint32_t controlVersion_ = 0;
  // The movie's shown picture and the layer that draws it; gone once the movie ends.
  std::shared_ptr<ILayer> movieLayer_;
  std::shared_ptr<ISurface> moviePicture_;
  // A picture of the movie is on screen: the next is presented only when it changed.
  bool movieShown_ = false;
};

}  // namespace velmora
