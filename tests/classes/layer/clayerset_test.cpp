/*
 * Tests the child tree that CLayerSet keeps for each node. Names are ordered so that numbers come
 * by value and other names by bytes. Each node has two pages: Insert and ApplyParams change the
 * back page, and Flip makes it the front page that drawing and updates read. The tests also check
 * that dotted paths create groups, that a walk survives handlers changing the tree, that paths can
 * be collected, that event handlers are dropped from both pages, that tweens and drags are
 * suspended, and that pictures go back to their CSurfaceManager. The helpers Names, Group and
 * ImageNode build the nodes and read back child order.
 */
#include "classes/layer/clayerset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/graphics/csurfacemanager.h"
#include "classes/layer/canimationlayer.h"
#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/tween/ttween.h"
#include "classes/tween/tweenregistry.h"

namespace velmora {
namespace {

using Less = CLayerSet::SLessNumberString;

// Collects the child names in the map's own iteration order, so comparing the result with a vector
// checks the order the children are kept and drawn in.
std::vector<std::string> Names(const CLayerSet::Children& children) {
  std::vector<std::string> names;
  for (const auto& [name, child] : children) names.push_back(name);
  return names;
}

std::shared_ptr<CVelmoraLayer> Group() {
  return std::make_shared<CVelmoraLayer>(nullptr);
}

// The manager is passed into the node so a test can watch which surfaces the node releases. A null
// surface leaves the CLayer without a picture.
std::shared_ptr<CVelmoraLayer> ImageNode(std::shared_ptr<CSurfaceManager> manager = nullptr,
                                         std::shared_ptr<ISurface> surface = nullptr) {
  auto layer = std::make_shared<CLayer>();
  if (surface) layer->SetSurface(surface);
  return std::make_shared<CVelmoraLayer>(std::move(manager), std::shared_ptr<ILayer>(layer));
}

// Names that parse as integers compare by value and come before every other name, so "10" < "a"
// while "2" < "1a". Names that don't parse compare bytewise, so "b10" < "b2". "7" and "007" are
// equivalent, and so are "" and "0". Twenty-digit numbers still compare by value.
TEST(CLayerSetOrderTest, NumbersByValueOtherNamesByBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {{"-1", "2", true},
               {"2", "10", true},
               {"10", "a", true},
               {"b10", "b2", true},
               {"7", "007", false},
               {"007", "7", false},
               {"", "0", false},
               {"0", "", false},
               {"-", "0", false},
               {"-0", "0", false},
               {"99999999999999999999", "100000000000000000000", true},
               {"-5", "-40", false},
               {"2", "1a", true},
               {"1a", "10", false},
               {"a", "b", true}};
  // Each case runs in one direction only, so equivalence shows as a pair of false cases, as with
  // "7" and "007".
  for (const Case& c : cases) EXPECT_EQ(Less()(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(CLayerSetOrderTest, IsAStrictWeakOrderOverMixedNames) {
  // Irreflexive, asymmetric, transitive, and equivalence transitive, over names that
  // mix numbers, signs and letters (the plain rule would give 2 < 10 < 1a < 2).
  std::vector<std::string> names = {"",   "0",   "-",  "-0", "-1", "1",  "2",  "10", "007", "1a", "a",
                                    "b2", "b10", "!x", "-a", "/",  "00", "+3", "z",  "~m",  "-10"};
  Less less;
  for (const auto& a : names) {
    EXPECT_FALSE(less(a, a));
    for (const auto& b : names) {
      if (less(a, b)) {
        EXPECT_FALSE(less(b, a));
      }
      for (const auto& c : names) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c)) << a << "," << b << "," << c;
        }
        // Two names are equivalent when neither is less than the other. std::sort needs that
        // relation to be transitive, just like the order itself.
        const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
        if (ab && bc) {
          EXPECT_TRUE(!less(a, c) && !less(c, a)) << a << "," << b << "," << c;
        }
      }
    }
  }
  // std::sort with the order must not break on a shuffled list.
  std::mt19937 random(7);
  // The fixed seed keeps the shuffles the same on every run.
  for (int i = 0; i < 50; ++i) {
    std::shuffle(names.begin(), names.end(), random);
    std::sort(names.begin(), names.end(), less);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), less));
  }
}

// Equal names replace the value but keep the first key. "7" lands on "007", which stays listed.
// "0" lands on "", which sorts as zero between "-1" and "2".
TEST(CLayerSetTest, ChildrenAreDrawnInNumberAwareOrderAndEqualNamesReplace) {
  auto root = Group();
  for (const char* name : {"10", "a", "2", "-1", "b2", "b10", "007"}) root->Insert(name, Group());
  root->Insert("7", Group());
  root->Insert("", Group());
  root->Insert("0", Group());
  // Every Insert went to the back page, so the front children are empty until this Flip.
  root->Flip();
  EXPECT_EQ(Names(root->GetFrontChildren()),
            (std::vector<std::string>{"-1", "", "2", "007", "10", "a", "b10", "b2"}));
}

TEST(CLayerSetTest, PathsCreateGroupsOnTheBackPageAndFlipShowsThem) {
  auto root = Group();
  auto face = ImageNode();
  // Each missing group on the dotted path, "a" and "a.b", is created as a KIND_GROUP node before
  // "c" is placed.
  root->Insert("a.b.c", face);
  // Found on the back page, nothing on the front page yet.
  EXPECT_EQ(root->Find("a.b.c"), face);
  EXPECT_TRUE(root->GetFrontChildren().empty());
  auto a = root->FindLayer("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetKind(), CLayerSet::KIND_GROUP);
  EXPECT_EQ(root->FindLayer("a.b")->GetKind(), CLayerSet::KIND_GROUP);
  root->Flip();
  EXPECT_EQ(Names(root->GetFrontChildren()), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Names(a->GetFrontChildren()), (std::vector<std::string>{"b"}));

  // Below an image layer nothing is inserted or found.
  root->Insert("bg", ImageNode());
  // "bg" holds an image layer, so this Insert is ignored and the lookup below finds nothing.
  root->Insert("bg.x", Group());
  EXPECT_EQ(root->Find("bg.x"), nullptr);
  EXPECT_EQ(root->Find("a.b.c.d"), nullptr);
  // Removing a missing name removes nothing but splits the child map.
  root->Flip();
  root->Insert("missing", nullptr);
  EXPECT_NE(&root->GetBackChildren(), &root->GetFrontChildren());
  // Equal sizes show that nothing was removed even though the pages now hold separate maps.
  EXPECT_EQ(root->GetBackChildren().size(), root->GetFrontChildren().size());
}

TEST(CLayerSetTest, BackPagePropertiesWaitForTheFlipWhileSettersMoveBothPages) {
  auto root = Group();
  auto node = ImageNode();
  root->Insert("bg", node);
  root->Flip();
  // ApplyParams writes only the back page, so GetX, which reads the front page, stays 0 until the
  // next Flip.
  node->ApplyParams({{"left", "30"}, {"alpha", "128"}});
  EXPECT_EQ(node->GetX(), 0);
  EXPECT_EQ(node->PeekBack()->GetX(), 30);
  node->SetY(12);  // both pages
  EXPECT_EQ(node->GetY(), 12);
  EXPECT_EQ(node->PeekBack()->GetY(), 12);
  root->Flip();
  EXPECT_EQ(node->GetX(), 30);
  EXPECT_EQ(node->GetAlpha(), 128);
  // After the Flip both pages are one object again until the next back-page change.
  EXPECT_EQ(node->PeekBack(), node->GetDisplayObject());

  // A single-page node shows its changes at once.
  auto text = std::make_shared<CVelmoraLayer>(nullptr, std::make_shared<CDisplayObject>(), true);
  text->ApplyParams({{"left", "5"}});
  EXPECT_EQ(text->GetX(), 5);
}

// Root's front page holds nodes 1 to 3, and node 4 joins it on the next Flip.
TEST(CLayerSetTest, InputHandlersMayChangeTheTreeWhileItIsWalked) {
  auto root = Group();
  std::vector<std::string> ran;
  for (const char* name : {"1", "2", "3"}) {
    auto node = std::make_shared<CVelmoraLayer>(nullptr, std::make_shared<CDisplayObject>());
    root->Insert(name, node);
  }
  root->Flip();
  // A child whose update removes every sibling and flips: the walk goes on over the
  // children it started with.
  class Remover : public CDisplayObject {
   public:
    Remover(CVelmoraLayer* root, std::vector<std::string>* ran) : root_(root), ran_(ran) {}
    void OnUpdate(const CMatrix2D&, float, int32_t) override {
      ran_->push_back("remover");
      for (const char* name : {"1", "2", "3"}) root_->Insert(name, nullptr);
      root_->Flip();
    }

   private:
    CVelmoraLayer* root_;
    std::vector<std::string>* ran_;
  };
  root->Insert("4", std::make_shared<CVelmoraLayer>(nullptr, std::make_shared<Remover>(root.get(), &ran)));
  root->Flip();
  // Only Remover records a run. The plain CDisplayObject siblings add nothing, so "remover" is the
  // only entry.
  root->Update(CMatrix2D(), 255.0f);
  EXPECT_EQ(ran, (std::vector<std::string>{"remover"}));
  // Remover's removals and Flip took effect, so only "4" stays shown.
  EXPECT_EQ(Names(root->GetFrontChildren()), (std::vector<std::string>{"4"}));
}

TEST(CLayerSetTest, CollectedPathsNameEveryNodeBelow) {
  auto root = Group();
  root->Insert("ui.menu.item1", ImageNode());
  root->Insert("ui.menu.item2", ImageNode());
  root->Insert("bg", ImageNode());
  CVelmoraLayer::NodeMap all;
  // An empty prefix gives top-level paths without a leading dot. The groups made implicitly, "ui"
  // and "ui.menu", are listed too, in the map's sorted order.
  root->CollectLayers("", all);
  std::vector<std::string> paths;
  for (const auto& [path, node] : all) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<std::string>{"bg", "ui", "ui.menu", "ui.menu.item1", "ui.menu.item2"}));
  std::unordered_set<std::string> below;
  // The result includes the named path itself as well as every path below it. An unknown path adds
  // nothing.
  root->CollectPaths("ui.menu", below);
  EXPECT_EQ(below, (std::unordered_set<std::string>{"ui.menu", "ui.menu.item1", "ui.menu.item2"}));
  below.clear();
  root->CollectPaths("nothing", below);
  EXPECT_TRUE(below.empty());
}

// A handler that says whose it is, as the engine's bound blocks do.
struct EventOwner {
  int owner;
  void operator()() const {}
};
bool OfEventOwner(const ILayer::Handler& handler, int owner) {
  // std::function::target returns null when the stored callable is not an EventOwner, so other
  // handlers, and empty ones, never match.
  const EventOwner* found = handler.target<EventOwner>();
  return found && found->owner == owner;
}

// The drop reaches every node below, on both pages: a node changed on the back page
// only, and one taken off the back page that the front page still shows.
TEST(CLayerSetTest, TheEventHandlersADropChoosesGoFromBothPagesOfTheTree) {
  auto root = Group();
  auto split = ImageNode();
  auto leaving = ImageNode();
  root->Insert("ui.button", split);
  root->Insert("leaving", leaving);
  root->Flip();
  // "leaving" is removed from the back page only and is still shown on the front page. The
  // ApplyParams below gives "split" a back page of its own.
  root->Insert("leaving", nullptr);
  split->ApplyParams({{"left", "3"}});
  for (const auto& node : {split, leaving}) {
    node->SetEventHandler(ILayer::EVENT_CLICK, EventOwner{1});
    node->SetEventHandler(ILayer::EVENT_ROLLOVER, EventOwner{2});
  }
  root->DropEventHandlersIf([](const ILayer::Handler& handler) { return OfEventOwner(handler, 1); });
  // The back page's display object is checked as an ILayer, separately from the node's front page.
  auto back = std::dynamic_pointer_cast<ILayer>(split->PeekBack());
  ASSERT_NE(back, nullptr);
  for (ILayer* layer : {static_cast<ILayer*>(split.get()), back.get(), static_cast<ILayer*>(leaving.get())}) {
    EXPECT_FALSE(layer->GetEventHandler(ILayer::EVENT_CLICK));
    EXPECT_TRUE(OfEventOwner(layer->GetEventHandler(ILayer::EVENT_ROLLOVER), 2));
  }
}

TEST(CLayerSetTest, HiddenNodesAreNotTweeningAndDragsComeBack) {
  ClearTweens();
  auto root = Group();
  auto node = ImageNode();
  root->Insert("x", node);
  // RegisterTween returns the id that AddTweenId ties to the node.
  auto* tween = new TTween<int>([](int) {}, 0, 10, 1000, 0);
  node->AddTweenId(RegisterTween(tween));
  EXPECT_TRUE(root->IsTweening());
  // A hidden node's tweens don't count, so the root reports no tweening.
  node->SetVisible(false);
  EXPECT_FALSE(root->IsTweening());
  node->SetVisible(true);
  node->AbortTweens();
  EXPECT_FALSE(root->IsTweening());

  node->SetDraggable(true);
  root->SuspendDrag(true);
  // Suspending twice and resuming once brings back draggability, so suspensions are not counted.
  root->SuspendDrag(true);
  EXPECT_FALSE(node->IsDraggable());
  root->SuspendDrag(false);
  EXPECT_TRUE(node->IsDraggable());
  ClearTweens();
}

// Pictures loaded through the cache go back to it once each when their node dies,
// masks too, however the pages split.
TEST(CLayerSetTest, DyingNodesHandTheirPicturesBackOnce) {
  // Counting releases through a manager that records them.
  class CountingManager : public CSurfaceManager {
   public:
    // Only Release is overridden. It records each released surface instead of acting on it.
    CountingManager() : CSurfaceManager(nullptr, nullptr, 0) {}
    void Release(const ISurface* surface) override { released.push_back(surface); }
    std::vector<const ISurface*> released;
  };
  auto counting = std::make_shared<CountingManager>();
  auto surface = std::make_shared<CSurface>();
  // Init returns false on success.
  ASSERT_FALSE(surface->Init(4, 4, ISurface::PIXEL_A8R8G8B8, 0));
  auto mask = std::make_shared<CSurface>();
  ASSERT_FALSE(mask->Init(4, 4, ISurface::PIXEL_A8, 0));
  {
    auto node = ImageNode(counting, surface);
    node->SetMask(mask);
    node->GetBack();  // the back page shares both pictures
    ASSERT_EQ(node->GetMask(), mask);
  }
  // Both the surface and the mask are released exactly once, in that order, even though two pages
  // shared them.
  EXPECT_EQ(counting->released, (std::vector<const ISurface*>{surface.get(), mask.get()}));

  // An animation hands back every frame's picture; a copy of a node hands back none.
  counting->released.clear();
  {
    auto animation = std::make_shared<CAnimationLayer>();
    auto frame = std::make_shared<CLayer>();
    frame->SetSurface(surface);
    animation->AddFrame(frame, 0);
    // The same frame is added twice, so its surface is expected back once per frame.
    animation->AddFrame(frame, 100);
    auto node = std::make_shared<CVelmoraLayer>(counting, std::shared_ptr<IDisplayObject>(animation));
    auto copy = node->Clone(true);
  }
  // Two releases come from the two frames, and none come from the copy made by Clone.
  EXPECT_EQ(counting->released, (std::vector<const ISurface*>{surface.get(), surface.get()}));
}

}  // namespace
}  // namespace velmora
