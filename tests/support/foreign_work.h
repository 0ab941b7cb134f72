// Spending the budget of a save from elsewhere (foreignloadwork.h) in tests, and what a
// spent load leaves behind.
//
// The budget is the game thread's processor time, which the engine fixture's fake clock
// (EngineFixture::cpuClock) stands in for: still unless the test moves it. A test that
// sets its step (kStep) makes every read move it: a block from elsewhere then costs one
// step, and one more each time its work asks the stop check (an evaluation after every
// MiB of work, a pixel edit after every MiB of pixels); a load costs a step for every
// block it replays and a few more. The game's own blocks read no clock and cost nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cvelmora.h"

namespace velmora::test {

// A millisecond, so that budgets of whole steps read as milliseconds in the log.
constexpr uint64_t kStep = 1000000;

// About 20 MiB of work where the variable "long" holds a text of a megabyte: the text
// compared twenty times, which asks the stop check twenty times.
inline constexpr char kComparisonsOfALongText[] =
    "$long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&"
    "long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&long==long&&"
    "long==long&&long==long&&long==long&&long==long";
// What a block from elsewhere of those comparisons costs: its own step and twenty asks.
constexpr uint64_t kComparisonsCost = 21 * kStep;
// A budget that a load's own work (a step before each block it replays, two more) and a
// few plain blocks fit, and such a block passes.
constexpr uint64_t kBudgetBelowTheComparisons = 14 * kStep;

// Spends the budget of the load number `load` as a block of it that passes the budget
// does: logged once (naming `command`), and what the load left to run later goes.
inline void SpendBudgetOfLoad(CVelmora& engine, uint32_t load, const std::string& command = "var") {
  engine.SpendForeignBudget(CScriptBlock(command), engine.foreignLoads.Find(load));
}

// The log line of a budget of `budget` nanoseconds spent by the tag `command` of a block
// of the save `saveName`.
inline std::string BudgetSpentLine(const std::string& saveName, const std::string& command, uint64_t budget) {
  return saveName + ": [" + command + "] 外から来たセーブのタグの処理時間が合計" +
         std::to_string(budget / 1000000) + "ミリ秒を超えるため、このタグと以降のタグを実行しません。";
}

// Spends the budget of the load `load` from elsewhere as a block that passes it does:
// nothing more of that load runs. With `dropHeld`, what the load left waiting goes then,
// as the engine drops it (CVelmora::DropSpentForeignBlocks); without, it stays where it
// waits, for tests of what refuses it when its time comes.
inline void SpendForeignBudget(CVelmora& engine, uint32_t load, bool dropHeld = true) {
  engine.foreignLoads.Find(load).Spend();
  if (dropHeld) engine.DropSpentForeignBlocks();
}

}  // namespace velmora::test
