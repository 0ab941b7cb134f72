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

}  // namespace
}  // namespace velmora
