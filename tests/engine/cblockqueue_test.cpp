#include "engine/cblockqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> Commands(const CBlockQueue& queue) {
  std::vector<std::string> commands;
  for (const CScriptBlock& block : queue) commands.push_back(block.command);
  return commands;
}

TEST(CBlockQueue, TakesBlocksInOrderWhileMoreArriveBehindThem) {
  CBlockQueue queue;
  for (const char* command : {"a", "b", "c"}) queue.emplace_back(command);
  EXPECT_EQ(queue.TakeFront().command, "a");
  // A tag that runs from the queue may queue more (a page break): behind the rest.
  queue.push_back(CScriptBlock("d"));
  EXPECT_EQ(Commands(queue), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[1].command, "c");

  // What was taken is neither filtered, nor copied, nor saved again.
  queue.RemoveIf([](const CScriptBlock& block) { return block.command == "c" || block.command.empty(); });
  EXPECT_EQ(Commands(queue), (std::vector<std::string>{"b", "d"}));
  const CBlockQueue copy = queue;
  EXPECT_EQ(copy.ToVector().size(), 2u);
  EXPECT_TRUE(copy == queue);

  EXPECT_EQ(queue.TakeFront().command, "b");
  EXPECT_EQ(queue.TakeFront().command, "d");
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(queue.ToVector().empty());
  queue.emplace_back("e");
  EXPECT_EQ(Commands(queue), (std::vector<std::string>{"e"}));
}

}  // namespace
}  // namespace velmora
