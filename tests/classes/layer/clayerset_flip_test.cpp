// A flip of the layer tree reaches the nodes that changed since the last one, and no
// other; and splitting a page of many children shares them rather than copying the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/layer/clayer.h"
#include "classes/layer/cvelmoralayer.h"

namespace velmora {
namespace {

// An image node that counts the flips that reach it.
class CountingNode : public CVelmoraLayer {
 public:
  explicit CountingNode(int64_t* flips)
      : CVelmoraLayer(nullptr, std::shared_ptr<ILayer>(std::make_shared<CLayer>())), flips_(flips) {}
  void Flip() override {
    ++*flips_;
    CVelmoraLayer::Flip();
  }

 private:
  int64_t* flips_;
};

std::shared_ptr<CVelmoraLayer> EmptyGroup() {
  return std::make_shared<CVelmoraLayer>(nullptr);
}

// How many children of the map more than one owner holds: the map's own node and the
// copies a change made of the nodes on its path.
int32_t HeldTwice(const CLayerSet::Children& children) {
  int32_t twice = 0;
  for (const auto& [name, child] : children) twice += child.use_count() > 1;
  return twice;
}

// A new layer and a flip, alternated as a script may: each flip and each first change
// after one cost what changed, not the layers shown. Before, every flip called Flip on
// every child (N^2 / 2 calls) and every first change copied the whole child map.
TEST(CLayerSetFlipTest, ALayerAndAFlipAlternatedCostTheirChangesNotTheLayers) {
  auto root = EmptyGroup();
  int64_t flips = 0;
  const int32_t count = 2000;
  int32_t mostHeldTwice = 0;
  for (int32_t i = 0; i < count; ++i) {
    root->Insert(std::to_string(i), std::make_shared<CountingNode>(&flips));
    mostHeldTwice = std::max(mostHeldTwice, HeldTwice(root->GetBackChildren()));
    root->Flip();
  }
  EXPECT_EQ(flips, 0);
  // The path to one key of a balanced tree of 2,000 (at most 15 high), where a copy of
  // the whole map would hold all of them twice.
  EXPECT_LE(mostHeldTwice, 24);
  EXPECT_EQ(root->GetFrontChildren().size(), static_cast<size_t>(count));
  // A change below one of them reaches that one alone.
  std::dynamic_pointer_cast<CVelmoraLayer>(root->Find("1234"))->ApplyParams({{"left", "7"}});
  root->Flip();
  EXPECT_EQ(flips, 1);
  EXPECT_EQ(root->Find("1234")->GetX(), 7);
}

// Every kind of change shows after the flip, at any depth: a back page, a child added,
// replaced or removed, a node changed before it was put in, and one moved from one
// parent to another; the nodes that did not change are not reached.
TEST(CLayerSetFlipTest, EveryChangeShowsAfterTheFlipAndNothingElseIsReached) {
  auto root = EmptyGroup();
  int64_t flips = 0;
  auto still = std::make_shared<CountingNode>(&flips);
  auto moved = std::make_shared<CountingNode>(&flips);
  auto deep = std::make_shared<CountingNode>(&flips);
  root->Insert("quiet.still", still);
  root->Insert("a.b.deep", deep);
  root->Insert("a.gone", std::make_shared<CountingNode>(&flips));
  root->Insert("from.moved", moved);
  root->Flip();
  EXPECT_EQ(flips, 0);

  deep->ApplyParams({{"left", "1"}});
  root->Insert("a.gone", nullptr);
  root->Insert("a.b.fresh", std::make_shared<CountingNode>(&flips));
  auto prepared = std::make_shared<CountingNode>(&flips);
  prepared->ApplyParams({{"top", "2"}});
  root->Insert("a.prepared", prepared);
  moved->ApplyParams({{"alpha", "3"}});
  root->Insert("from.moved", nullptr);
  root->Insert("to.moved", moved);
  EXPECT_EQ(deep->GetX(), 0);
  EXPECT_EQ(prepared->GetY(), 0);
  root->Flip();

  // deep, prepared and moved, each once.
  EXPECT_EQ(flips, 3);
  EXPECT_EQ(deep->GetX(), 1);
  EXPECT_EQ(prepared->GetY(), 2);
  EXPECT_EQ(moved->GetAlpha(), 3);
  EXPECT_EQ(root->Find("a.gone"), nullptr);
  EXPECT_EQ(root->FindLayer("a")->GetFrontChildren().size(), 2u);
  EXPECT_EQ(root->FindLayer("a.b")->GetFrontChildren().size(), 2u);
  EXPECT_TRUE(root->FindLayer("from")->GetFrontChildren().empty());
  EXPECT_EQ(root->Find("to.moved"), moved);

  // A node taken out before its change is not flipped by the tree it left.
  root->Insert("quiet.still", nullptr);
  still->ApplyParams({{"left", "9"}});
  root->Flip();
  EXPECT_EQ(flips, 3);
  EXPECT_EQ(still->GetX(), 0);
  // Put back, it shows its change with the next flip.
  root->Insert("quiet.still", still);
  root->Flip();
  EXPECT_EQ(flips, 4);
  EXPECT_EQ(still->GetX(), 9);
}

// A copy of a group shares its children and flips them as the original does.
TEST(CLayerSetFlipTest, ACopyOfAGroupFlipsTheChildrenItShares) {
  auto group = EmptyGroup();
  int64_t flips = 0;
  auto child = std::make_shared<CountingNode>(&flips);
  group->Insert("c", child);
  group->Flip();
  auto copy = std::dynamic_pointer_cast<CVelmoraLayer>(group->Clone(true));
  ASSERT_TRUE(copy);
  child->ApplyParams({{"left", "4"}});
  copy->Flip();
  EXPECT_EQ(flips, 1);
  EXPECT_EQ(child->GetX(), 4);
  // The original outlives nothing it needs: the copy goes first, then a change.
  copy.reset();
  child->ApplyParams({{"left", "5"}});
  group->Flip();
  EXPECT_EQ(child->GetX(), 5);
}

}  // namespace
}  // namespace velmora
