#include "engine/compiler/cscriptblocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// Parameters of `count` entries whose values do not fit inside a string.
CScriptParams ParamsOf(int count) {
  CScriptParams params;
  for (int i = 0; i < count; ++i)
    params["key" + std::to_string(i)] = std::string(24, static_cast<char>('a' + i));
  return params;
}

// Enough blocks for many chunks, each with what it was given, at the address it was
// built at, whatever came after it; a later parameter (a jump target) goes in too, and
// copies outlive the list.
TEST(CScriptBlocks, KeepBlocksAndParametersInPlaceAsTheListGrows) {
  constexpr int kBlocks = 5000;
  CScriptBlocks blocks;
  std::vector<CScriptBlock*> addresses;
  for (int i = 0; i < kBlocks; ++i) {
    CScriptBlock& block = blocks.emplace_back("tag" + std::to_string(i), i + 1);
    block.params = ParamsOf(i % 7);
    addresses.push_back(&block);
    if (i % 3 == 0) block.params["\vindex"] = std::to_string(i);
  }
  blocks.push_back(std::make_unique<CScriptBlock>("last", 7));

  CScriptBlocks moved(std::move(blocks));
  EXPECT_TRUE(blocks.empty());
  ASSERT_EQ(moved.size(), static_cast<size_t>(kBlocks + 1));
  std::vector<CScriptBlock> copies;
  for (int i = 0; i < kBlocks; ++i) {
    ASSERT_EQ(moved[i], addresses[i]);
    CScriptParams expected = ParamsOf(i % 7);
    if (i % 3 == 0) expected["\vindex"] = std::to_string(i);
    EXPECT_EQ(moved[i]->command, "tag" + std::to_string(i));
    EXPECT_EQ(moved[i]->line, i + 1);
    EXPECT_EQ(moved[i]->params, expected) << i;
    copies.push_back(*moved[i]);
  }
  EXPECT_EQ(moved.back()->command, "last");

  CScriptBlocks other;
  other.emplace_back("other", 1);
  other.swap(moved);
  EXPECT_EQ(moved.size(), 1u);
  other = std::move(moved);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0]->command, "other");
  for (int i = 0; i < kBlocks; ++i)
    EXPECT_EQ(copies[i].params.size(), static_cast<size_t>(i % 7 + (i % 3 == 0)));

  other.clear();
  EXPECT_TRUE(other.empty());
  other.emplace_back("again", 2);
  EXPECT_EQ(other[0]->command, "again");
}

// Parameter room lent by the list, of every size up to more than a chunk holds, keeps
// each block's entries apart and is freed with the list, after the blocks (the
// sanitizers report any leak, overlap or double free).
TEST(CScriptBlocks, LendParameterRoomFreedWithTheList) {
  CScriptBlocks blocks;
  std::vector<CScriptParams> expected;
  for (int i = 0; i < 3000; ++i) {
    const size_t count = i == 1500 ? 2000 : static_cast<size_t>(i % 9 + 2);
    CScriptBlock& block = blocks.emplace_back("tag", i);
    block.params.UseStorage(blocks.ParamRoom(count), count);
    for (size_t k = 0; k < count; ++k) block.params["k" + std::to_string(k)] = std::string(20, 'a' + k % 26);
    expected.push_back(block.params);
  }
  CScriptBlocks moved(std::move(blocks));
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(moved[i]->params, expected[i]) << i;
  moved.clear();
  CScriptBlock& again = moved.emplace_back("again", 1);
  again.params.UseStorage(moved.ParamRoom(2), 2);
  again.params["a"] = "1";
  EXPECT_EQ(again.params.size(), 1u);
}

}  // namespace
}  // namespace velmora
