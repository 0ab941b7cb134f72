/*
 * Checks CSurfaceManager, which hands out one shared surface per picture name and counts Loads
 * against Releases. When given a byte limit, it keeps released pictures in a cache that Load takes
 * them back from without decoding. GetTotal adds the bytes of loaded and cached pictures in 64
 * bits. Cached pictures are evicted oldest release first, just before a later decode, until the
 * total is within the limit. A release made while the total is over the limit drops the picture at
 * once. Scripted loaders and surfaces that report a set size without holding pixels supply the
 * sizes and count the decodes.
 */
#include "classes/graphics/csurfacemanager.h"

#include <gtest/gtest.h>

#include <map>

#include "classes/graphics/csurface.h"

namespace velmora {
namespace {

// A surface that claims a size without holding the pixels: totals past 4 GiB are
// cheap to test.
class SizedSurface : public CSurface {
 public:
  // Reports the size field in place of allocated pixels.
  int64_t GetSize() const override { return size; }
  int64_t size = 0;
};

class SizedSurfaceFactory : public ISurfaceFactory {
 public:
  // Every surface made is a SizedSurface, which LoadFile below relies on when it casts.
  std::shared_ptr<ISurface> Create() override { return std::make_shared<SizedSurface>(); }
};

// Decodes the names it knows into surfaces of their given sizes, and counts decodes.
class ScriptedLoaders : public CGraphicLoaders {
 public:
  // No underlying loaders are given; LoadFile is overridden and does not call the base class.
  ScriptedLoaders() : CGraphicLoaders(nullptr) {}
  // Answers false on success; a name not in sizes fails without counting a decode.
  bool LoadFile(ISurface* surface, const std::string& name) override {
    auto size = sizes.find(name);
    if (size == sizes.end()) return true;
    static_cast<SizedSurface*>(surface)->size = size->second;
    ++decodes[name];
    return false;
  }
  std::map<std::string, int64_t> sizes;
  std::map<std::string, int> decodes;
};

constexpr int64_t kGiB = int64_t{1} << 30;

class SurfaceManagerTest : public ::testing::Test {
 protected:
  SurfaceManagerTest() {
    // Sizes in bytes. "A.png" differs from "a.png" only in case, and the two big pictures together
    // pass 4 GiB.
    loaders.sizes = {{"a.png", 100}, {"b.png", 200},         {"c.png", 300},        {"d.png", 400},
                     {"A.png", 50},  {"big1.png", 3 * kGiB}, {"big2.png", 3 * kGiB}};
  }
  SizedSurfaceFactory factory;
  ScriptedLoaders loaders;
};

TEST_F(SurfaceManagerTest, SharesASurfaceByNameWithReferenceCounts) {
  // Limit 0, so nothing is cached. GetRefCount counts Loads not yet matched by a Release, and the
  // picture stays in GetLoaded while any remain.
  CSurfaceManager manager(&factory, &loaders, 0);
  auto first = manager.Load("a.png");
  auto second = manager.Load("a.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(manager.GetRefCount(first.get()), 2);
  EXPECT_EQ(loaders.decodes["a.png"], 1);
  manager.Release(first.get());
  EXPECT_EQ(manager.GetRefCount(first.get()), 1);
  EXPECT_EQ(manager.GetLoaded().count("a.png"), 1u);

  // Two names that differ in case are two pictures.
  auto upper = manager.Load("A.png");
  EXPECT_NE(upper, first);
  EXPECT_EQ(manager.GetTotal(), 150);

  // A failed decode returns nullptr and adds nothing to the total.
  EXPECT_EQ(manager.Load("missing.png"), nullptr);
  EXPECT_EQ(manager.GetTotal(), 150);
  SizedSurface stranger;
  manager.Release(&stranger);  // ignored
  EXPECT_EQ(manager.GetRefCount(&stranger), 0);
}

TEST_F(SurfaceManagerTest, WithoutALimitReleasedPicturesAreDecodedAgain) {
  CSurfaceManager manager(&factory, &loaders, 0);
  std::weak_ptr<ISurface> watched;
  {
    auto surface = manager.Load("a.png");
    watched = surface;
    manager.Release(surface.get());
  }
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(manager.GetCached().empty());
  EXPECT_EQ(manager.GetTotal(), 0);
  manager.Load("a.png");
  EXPECT_EQ(loaders.decodes["a.png"], 2);
}

TEST_F(SurfaceManagerTest, ReleasedPicturesComeBackFromTheCache) {
  // A limit of 10000 is enough to keep the 200-byte picture after its release.
  CSurfaceManager manager(&factory, &loaders, 10000);
  auto surface = manager.Load("b.png");
  const ISurface* address = surface.get();
  // Release is by address; the cached bytes still count in the total.
  manager.Release(address);
  surface.reset();
  EXPECT_EQ(manager.GetCached().count("b.png"), 1u);
  EXPECT_EQ(manager.GetRefCount(address), 0);
  EXPECT_EQ(manager.GetTotal(), 200);
  // Load takes the cached surface back into use with the same address and one reference, without
  // decoding it again.
  auto again = manager.Load("b.png");
  EXPECT_EQ(again.get(), address);
  EXPECT_EQ(manager.GetRefCount(address), 1);
  EXPECT_EQ(loaders.decodes["b.png"], 1);
  EXPECT_EQ(manager.GetTotal(), 200);
  EXPECT_TRUE(manager.GetCached().empty());

  manager.Uncache("b.png");  // in use: nothing changes
  EXPECT_EQ(manager.GetLoaded().count("b.png"), 1u);
  manager.Release(address);
  // Uncache acts only on a cached picture: once released, it is dropped and the next Load decodes
  // again.
  manager.Uncache("b.png");
  EXPECT_TRUE(manager.GetCached().empty());
  EXPECT_EQ(manager.GetTotal(), 0);
  manager.Load("b.png");
  EXPECT_EQ(loaders.decodes["b.png"], 2);
}

TEST_F(SurfaceManagerTest, EvictsTheOldestReleasesFirstBeforeTheNextDecode) {
  // A limit of 650 with pictures of 100, 200, 300, 400 and 50 bytes.
  CSurfaceManager manager(&factory, &loaders, 650);
  for (const char* name : {"a.png", "b.png", "c.png"}) manager.Release(manager.Load(name).get());
  EXPECT_EQ(manager.GetTotal(), 600);
  EXPECT_EQ(manager.GetCached().size(), 3u);
  // 600 + 400 is over 650, but eviction waits for the decode after this one.
  auto d = manager.Load("d.png");
  EXPECT_EQ(manager.GetTotal(), 1000);
  EXPECT_EQ(manager.GetCached().size(), 3u);
  // Before decoding "A.png" every cached picture goes (1000, 900, 700, 400); d, in use,
  // never does.
  manager.Load("A.png");
  EXPECT_EQ(manager.GetCached().size(), 0u);
  EXPECT_EQ(manager.GetTotal(), 450);

  manager.Release(d.get());  // 450 is within 650: cached
  EXPECT_EQ(manager.GetCached().count("d.png"), 1u);
  // ClearCache drops every cached picture; only A.png, 50 bytes, stays because it is still in use.
  manager.ClearCache();
  EXPECT_EQ(manager.GetTotal(), 50);
}

TEST_F(SurfaceManagerTest, EvictionStopsOnceWithinTheLimitAndReleasesOverItAreDropped) {
  CSurfaceManager manager(&factory, &loaders, 600);
  for (const char* name : {"a.png", "b.png", "c.png"}) manager.Release(manager.Load(name).get());
  EXPECT_EQ(manager.GetCached().size(), 3u);  // 600 is within the limit
  auto upper = manager.Load("A.png");         // 650 after it
  manager.Load("d.png");                      // 650 > 600: a goes, 550 is within it
  EXPECT_EQ(manager.GetCached().count("a.png"), 0u);
  EXPECT_EQ(manager.GetCached().size(), 2u);
  EXPECT_EQ(manager.GetTotal(), 950);
  manager.Release(upper.get());  // over the limit: dropped at once instead of cached
  EXPECT_EQ(manager.GetCached().count("A.png"), 0u);
  EXPECT_EQ(manager.GetTotal(), 900);
}

TEST_F(SurfaceManagerTest, TotalsPastFourGibibytesDoNotWrap) {
  // With 3 GiB pictures, a 32-bit total would wrap at 4 GiB; here totals of 6 GiB + 100 are
  // compared against limits of 7 and 4 GiB.
  CSurfaceManager manager(&factory, &loaders, 7 * kGiB);
  auto one = manager.Load("big1.png");
  auto two = manager.Load("big2.png");
  EXPECT_EQ(manager.GetTotal(), 6 * kGiB);
  manager.Release(one.get());
  EXPECT_EQ(manager.GetCached().count("big1.png"), 1u);  // 6 GiB is within 7 GiB
  manager.Release(two.get());
  EXPECT_EQ(manager.GetCached().size(), 2u);
  manager.Load("a.png");
  EXPECT_EQ(manager.GetTotal(), 6 * kGiB + 100);
  manager.Load("b.png");  // 6 GiB + 100 is within the limit: nothing evicted
  EXPECT_EQ(manager.GetCached().size(), 2u);
  // With a 4 GiB limit, big1 is cached at 3 GiB and big2 is dropped at 6 GiB. Loading a.png then
  // evicts nothing, since 3 GiB is within the limit, so big1 stays cached.
  CSurfaceManager tight(&factory, &loaders, 4 * kGiB);
  tight.Release(tight.Load("big1.png").get());
  tight.Release(tight.Load("big2.png").get());  // 6 GiB > 4 GiB: dropped at once
  EXPECT_EQ(tight.GetTotal(), 3 * kGiB);
  tight.Load("a.png");
  EXPECT_EQ(tight.GetCached().size(), 1u);
}

}  // namespace
}  // namespace velmora
