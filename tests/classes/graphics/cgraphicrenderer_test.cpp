/*
 * Tests CGraphicRenderer as an ordered chain of candidate renderers, each added with its own layer
 * factory and surface factory. Init tries the candidates from the first, and the first whose Init
 * returns false becomes active; every render call, getter and factory lookup then goes to that
 * entry alone. Without an active candidate the calls do nothing and the getters give zero or null.
 * Further tests cover Add's refusals and duplicates, the ownership of factories and renderers,
 * CLayerFactory and CNullRenderer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classes/geometry/cpoint.h"
#include "classes/graphics/cgraphicrenderer.h"
#include "classes/graphics/clayerfactory.h"
#include "classes/graphics/cnullrenderer.h"
#include "classes/graphics/csurfacefactory.h"
#include "classes/layer/clayer.h"

namespace velmora {
namespace {

// A candidate that fails or succeeds its Init and counts every call it receives.
class ScriptedRenderer : public IGraphicRenderer {
 public:
  // fails makes Init return true, which the chain treats as failure; the height is half the width,
  // so the two getters can be told apart.
  explicit ScriptedRenderer(bool fails, int32_t width = 0) : fails_(fails), width_(width) {}
  bool Init(platform::WindowHandle) override {
    ++inits;
    return fails_;
  }
  void RenderStart() override { ++starts; }
  void RenderEnd() override { ++ends; }
  void Clear() override { ++clears; }
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return width_ / 2; }
  ISurface* GetRenderTarget() override { return target; }
  void SetRenderTarget(ISurface* surface) override { target = surface; }
  void Capture(ISurface* destination) override { captured = destination; }

  int inits = 0, starts = 0, ends = 0, clears = 0;
  ISurface* target = nullptr;
  ISurface* captured = nullptr;

 private:
  bool fails_;
  int32_t width_;
};

// A layer factory that remembers that it has been deleted.
class TracedLayerFactory : public ILayerFactory {
 public:
  explicit TracedLayerFactory(bool* deleted) : deleted_(deleted) {}
  // Sets the flag on destruction, so a test can see that the chain destroyed a factory it refused
  // or owned.
  ~TracedLayerFactory() override { *deleted_ = true; }
  std::shared_ptr<ILayer> Create() override { return std::make_shared<CLayer>(); }

 private:
  bool* deleted_;
};

TEST(CGraphicRenderer, FirstCandidateThatInitialisesBecomesActive) {
  CGraphicRenderer chain;
  auto failing = std::make_shared<ScriptedRenderer>(true);
  auto working = std::make_shared<ScriptedRenderer>(false, 640);
  auto unused = std::make_shared<ScriptedRenderer>(false, 320);
  auto secondFactory = std::make_unique<CLayerFactory>(working);
  ILayerFactory* secondLayerFactory = secondFactory.get();
  auto secondSurfaces = std::make_unique<CSurfaceFactory>();
  ISurfaceFactory* secondSurfaceFactory = secondSurfaces.get();
  ASSERT_FALSE(
      chain.Add(failing, std::make_unique<CLayerFactory>(failing), std::make_unique<CSurfaceFactory>()));
  ASSERT_FALSE(chain.Add(working, std::move(secondFactory), std::move(secondSurfaces)));
  ASSERT_FALSE(
      chain.Add(unused, std::make_unique<CLayerFactory>(unused), std::make_unique<CSurfaceFactory>()));

  // The failing candidate is tried first, the working one becomes active at index 1, and the third
  // is never initialised.
  EXPECT_FALSE(chain.Init(nullptr));
  EXPECT_EQ(chain.GetActiveIndex(), 1);
  EXPECT_EQ(chain.GetActive(), working);
  EXPECT_EQ(chain.GetLayerFactory(), secondLayerFactory);
  EXPECT_EQ(chain.GetSurfaceFactory(), secondSurfaceFactory);
  EXPECT_EQ(unused->inits, 0);

  // Everything goes to the active candidate alone.
  CSurface target, capture;
  chain.RenderStart();
  chain.Clear();
  chain.RenderEnd();
  chain.SetRenderTarget(&target);
  chain.Capture(&capture);
  EXPECT_EQ(chain.GetWidth(), 640);
  // 640 / 2 from ScriptedRenderer's GetHeight, reached through the chain.
  EXPECT_EQ(chain.GetHeight(), 320);
  EXPECT_EQ(chain.GetRenderTarget(), &target);
  EXPECT_EQ(working->starts + working->ends + working->clears, 3);
  EXPECT_EQ(working->captured, &capture);
  EXPECT_EQ(failing->inits, 1);
  EXPECT_EQ(failing->starts + failing->ends + failing->clears, 0);

  // A second Init starts again from the first candidate.
  EXPECT_FALSE(chain.Init(nullptr));
  // Each candidate has now been initialised twice: the failing one is tried again before the
  // working one is reached.
  EXPECT_EQ(failing->inits, 2);
  EXPECT_EQ(working->inits, 2);
}

TEST(CGraphicRenderer, WithoutAnActiveRendererNothingHappens) {
  CGraphicRenderer chain;
  // No candidates at all makes Init fail.
  EXPECT_TRUE(chain.Init(nullptr));  // no candidates
  auto failing = std::make_shared<ScriptedRenderer>(true, 100);
  ASSERT_FALSE(
      chain.Add(failing, std::make_unique<CLayerFactory>(failing), std::make_unique<CSurfaceFactory>()));
  // The only candidate fails, so none is active and the index is −1.
  EXPECT_TRUE(chain.Init(nullptr));
  EXPECT_EQ(chain.GetActiveIndex(), -1);
  EXPECT_EQ(chain.GetActive(), nullptr);
  EXPECT_EQ(chain.GetLayerFactory(), nullptr);
  EXPECT_EQ(chain.GetSurfaceFactory(), nullptr);
  EXPECT_EQ(chain.GetWidth(), 0);
  EXPECT_EQ(chain.GetHeight(), 0);
  EXPECT_EQ(chain.GetRenderTarget(), nullptr);
  CSurface surface;
  chain.RenderStart();
  chain.RenderEnd();
  chain.Clear();
  chain.SetRenderTarget(&surface);
  chain.Capture(&surface);
  EXPECT_EQ(failing->starts + failing->ends + failing->clears, 0);
  // SetRenderTarget was not passed on to the failing candidate.
  EXPECT_EQ(failing->target, nullptr);
}

TEST(CGraphicRenderer, AddRefusesNullsAndKeepsOneEntryPerRenderer) {
  CGraphicRenderer chain;
  auto renderer = std::make_shared<ScriptedRenderer>(false);
  bool refusedDeleted = false;
  // A missing surface factory refuses the whole entry, and the layer factory passed with it is
  // destroyed.
  EXPECT_TRUE(chain.Add(renderer, std::make_unique<TracedLayerFactory>(&refusedDeleted), nullptr));
  EXPECT_TRUE(refusedDeleted);  // refused factories are not leaked
  EXPECT_TRUE(
      chain.Add(nullptr, std::make_unique<CLayerFactory>(renderer), std::make_unique<CSurfaceFactory>()));
  EXPECT_TRUE(chain.Add(renderer, nullptr, std::make_unique<CSurfaceFactory>()));
  // All three Adds were refused, so the chain is still empty: Init fails without calling the
  // renderer.
  EXPECT_TRUE(chain.Init(nullptr));
  EXPECT_EQ(renderer->inits, 0);

  ASSERT_FALSE(
      chain.Add(renderer, std::make_unique<CLayerFactory>(renderer), std::make_unique<CSurfaceFactory>()));
  ILayerFactory* kept = nullptr;
  EXPECT_FALSE(chain.Init(nullptr));
  kept = chain.GetLayerFactory();
  bool duplicateDeleted = false;
  // Adding the same renderer again returns false but keeps the first entry: the new factory is
  // destroyed and the layer factory lookup is unchanged.
  EXPECT_FALSE(chain.Add(renderer, std::make_unique<TracedLayerFactory>(&duplicateDeleted),
                         std::make_unique<CSurfaceFactory>()));
  EXPECT_TRUE(duplicateDeleted);
  EXPECT_EQ(chain.GetLayerFactory(), kept);
  EXPECT_FALSE(chain.Init(nullptr));
  EXPECT_EQ(chain.GetActiveIndex(), 0);
  // One Init before the duplicate Add and one after, each calling the single entry once.
  EXPECT_EQ(renderer->inits, 2);  // one entry: each Init calls it once
}

TEST(CGraphicRenderer, OwnsTheFactoriesAndSharesTheRenderers) {
  bool deleted = false;
  auto renderer = std::make_shared<ScriptedRenderer>(false);
  {
    CGraphicRenderer chain;
    ASSERT_FALSE(chain.Add(renderer, std::make_unique<TracedLayerFactory>(&deleted),
                           std::make_unique<CSurfaceFactory>()));
    // One reference held by the test and one by the chain; when the chain goes out of scope its
    // reference is released and its layer factory destroyed.
    EXPECT_EQ(renderer.use_count(), 2);
  }
  EXPECT_TRUE(deleted);
  EXPECT_EQ(renderer.use_count(), 1);
}

TEST(CLayerFactory, MakesSoftwareLayersOnItsRenderer) {
  auto renderer = std::make_shared<CNullRenderer>();
  CLayerFactory factory(renderer);
  auto layer = factory.Create();
  ASSERT_NE(layer, nullptr);
  // The factory keeps no reference to the layer, and the new layer has no surface yet.
  EXPECT_EQ(layer.use_count(), 1);
  EXPECT_EQ(layer->GetSurface(), nullptr);
  auto* software = dynamic_cast<CLayer*>(layer.get());
  ASSERT_NE(software, nullptr);
  // The layer is a CLayer bound to the same renderer the factory was given.
  EXPECT_EQ(software->GetRenderer(), renderer);
}

TEST(CNullRenderer, ClearsOnlyItsRenderTargetAndCapturesNothing) {
  CNullRenderer renderer;
  // An empty window handle is enough; the renderer then has no size and no render target.
  EXPECT_FALSE(renderer.Init(platform::WindowHandle{}));
  EXPECT_EQ(renderer.GetWidth(), 0);
  EXPECT_EQ(renderer.GetRenderTarget(), nullptr);
  renderer.Clear();  // no target: nothing happens

  CSurface capture;
  ASSERT_FALSE(capture.Init(2, 2, ISurface::PIXEL_A8R8G8B8, 0));
  capture.Fill(0x01020304);
  // Capture leaves the destination's size and pixels as they were.
  renderer.Capture(&capture);
  EXPECT_EQ(capture.GetWidth(), 2);
  EXPECT_EQ(capture.GetPixel(CPoint(1, 1)), 0x01020304);

  CSurface target;
  ASSERT_FALSE(target.Init(3, 3, ISurface::PIXEL_A8R8G8B8, 0));
  target.Fill(0xFFFFFFFF);
  renderer.SetRenderTarget(&target);
  EXPECT_EQ(renderer.GetRenderTarget(), &target);
  static_cast<ISurface&>(renderer).Clear();  // clearing it as a surface clears the target too
  EXPECT_EQ(target.GetPixel(CPoint(2, 2)), 0);

  // Its own surface part answers the renderer's size.
  ASSERT_FALSE(renderer.Init(4, 5, ISurface::PIXEL_A8R8G8B8, 0));
  const IGraphicRenderer& asRenderer = renderer;
  EXPECT_EQ(asRenderer.GetWidth(), 4);
  EXPECT_EQ(asRenderer.GetHeight(), 5);
}

}  // namespace
}  // namespace velmora
