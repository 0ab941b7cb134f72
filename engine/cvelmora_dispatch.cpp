// Tag dispatch: expansion of "$" parameters, the block trace, the Lua tag filter and
// the call of the bound handler, or of the macro of that name.
#include <algorithm>
#include <optional>

#include "classes/script/evaluationchain.h"
#include "classes/string/sametext.h"
#include "engine/cvelmora.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

// Values that must not reach the log: the save-transfer password and the HMAC key
// (the only "key" of the var tag).
bool IsSecret(const CScriptBlock& block, const std::string& key) {
  return (block.command == "unison" && key == "pass") || (block.command == "var" && key == "key");
}

// The expression held for a block's `index`th "$" parameter, made on its first run.
CCompute::HeldExpression& HeldExpressionAt(std::vector<CCompute::HeldExpression>& expressions, size_t index) {
  if (expressions.size() <= index) expressions.resize(index + 1);
  return expressions[index];
}

}  // namespace

// A long evaluation or chain of "$" rounds gives way to a request to end the program: the
// frame loop then ends the program as a close does.
bool CVelmora::CloseRequested() {
  platform::ReadWindowEvents();
  return platform::IsCloseRequestPending();
}

// The budget first: it reads one clock, the window system's events cost more.
bool CVelmora::StopRequested() {
  return foreignLoads.clock.RunningPastBudget() || CloseRequested();
}

void CVelmora::ProcessTag(CScriptBlock block, bool engineIssued) {
  RunTag(block, engineIssued);
}

bool CVelmora::ReplayTag(CScriptBlock block) {
  return RunTag(block, true);
}

// The work meter of one block: begun at its first "$" parameter, or before the handler
// of a block from elsewhere, and in force (a WorkScope on the variables) until its
// handler returns, so that every parameter and the loops of its var operation count on
// it together. Blocks that run inside another's handler have meters of their own: the
// engine keeps one for each depth, made once with its stop check, which costs more to
// make than most blocks' work.
class CVelmora::BlockMeter {
 public:
  explicit BlockMeter(CVelmora& engine) : engine_(engine) {}
  __attribute__((always_inline)) ~BlockMeter() {
    if (!work_) return;
    scope_.reset();
    // The stores of variables that a load replaced go once no meter is in force on one.
    if (--engine_.blockMetersInUse_ == 0 && !engine_.replacedVariables_.empty()) DropReplacedVariables();
  }
  BlockMeter(const BlockMeter&) = delete;
  BlockMeter& operator=(const BlockMeter&) = delete;

  // The meter, begun with what is left of `foreign`'s budget (when the block is weighed
  // against one), at most a block's bound.
  EvaluationWork& Begin(const CForeignLoadWork* foreign) {
    if (!work_) {
      std::vector<std::unique_ptr<EvaluationWork>>& meters = engine_.blockMeters_;
      const size_t depth = engine_.blockMetersInUse_++;
      work_ = depth < meters.size() ? meters[depth].get() : Make();
      work_->Restart(foreign ? foreign->BlockBound() : EvaluationWork::kBound);
      scope_.emplace(*engine_.variables, *work_);
    }
    return *work_;
  }
  EvaluationWork* Begun() const { return work_; }

 private:
  __attribute__((noinline)) void DropReplacedVariables() { engine_.replacedVariables_.clear(); }
  // The first block at its depth: kept out of the way of the others.
  __attribute__((noinline)) EvaluationWork* Make() {
    engine_.blockMeters_.push_back(
        std::make_unique<EvaluationWork>(EvaluationWork::kBound, engine_.StopCheck()));
    return engine_.blockMeters_.back().get();
  }

  CVelmora& engine_;
  EvaluationWork* work_ = nullptr;
  std::optional<CCompute::WorkScope> scope_;
};

namespace {

// While it lives, the blocks that run are the load `load`'s (CVelmora::foreignLoadInForce).
class ForeignLoadInForce {
 public:
  ForeignLoadInForce(uint32_t& inForce, uint32_t load) : inForce_(inForce), outer_(inForce) {
    inForce = load;
  }
  ~ForeignLoadInForce() { inForce_ = outer_; }
  ForeignLoadInForce(const ForeignLoadInForce&) = delete;
  ForeignLoadInForce& operator=(const ForeignLoadInForce&) = delete;

 private:
  uint32_t& inForce_;
  uint32_t outer_;
};

// While it lives, the handler that runs asks about the parameters of its block that an
// expression chose (CVelmora::NamerOfParam).
template <typename Chosen>
class ChosenInForce {
 public:
  ChosenInForce(Chosen& inForce, Chosen now) : inForce_(inForce), outer_(inForce) { inForce = now; }
  ~ChosenInForce() { inForce_ = outer_; }
  ChosenInForce(const ChosenInForce&) = delete;
  ChosenInForce& operator=(const ChosenInForce&) = delete;

 private:
  Chosen& inForce_;
  Chosen outer_;
};

}  // namespace

__attribute__((always_inline)) inline bool CVelmora::RunBlock(CScriptBlock& block, bool engineIssued,
                                                              HeldBlock* held, CForeignLoadWork* foreign,
                                                              uint32_t chosen) {
  // A text refused outside any block (in a Lua handler) is reported now.
  if (variables->TakeTextLimitReached()) LogTextTooLong(nullptr, false);
  const bool trace = debugMode != 0 && debugLevel >= 3 && !engineIssued && !IsCompilerMadeName(block.command);
  std::string traced;
  size_t expanded = 0;
  BlockMeter meter(*this);
  // A block from elsewhere closes the store's gate while it runs, its "$" parameters
  // among it (CVelmoraVariables::Gate); it opens again before the meter ends, which may
  // drop the store that a load replaced.
  std::optional<CVelmoraVariables::Gate> gate;
  if (foreign) gate.emplace(*variables);
  // The copy kept for a script block holds what its last run expanded: its parameters
  // are read as written from the script's block, whose keys it has in the same order.
  const KeptRunCopy* kept = held ? held->runCopy.get() : nullptr;
  const CScriptBlock& written = kept && &kept->block == &block ? *kept->source : block;
  auto writtenValue = written.params.begin();
  for (auto param = block.params.begin(); param != block.params.end(); ++param) {
    const std::string& key = param->first;
    std::string& value = param->second;
    const std::string& text = (writtenValue++)->second;
    // Most values are plain: their first byte settles it; most others have one "$".
    const size_t dollars = text.empty() || text[0] != '$' ? 0
                           : text.size() == 1 || text[1] != '$'
                               ? 1
                               : std::min(text.find_first_not_of('$'), text.size());
    const bool shown = trace && !IsCompilerMadeName(key);
    const bool secret = shown && IsSecret(block, key);
    if (shown) traced += " " + key + "=\"" + (secret ? "****" : text) + "\"";
    if (dollars == 0) continue;
    // The name a writer is given here is the expression's choice (filewrites.h).
    chosen |= ChosenBit(static_cast<size_t>(param - block.params.begin()));
    EvaluationWork& work = meter.Begin(foreign);
    // Made in place: a string assigned afterwards costs a call per parameter.
    std::string expression =
        held ? variables->EvaluateText(text, dollars, HeldExpressionAt(held->expressions, expanded++))
             : variables->EvaluateText(text.substr(dollars));
    if (dollars > 1 && !work.Ended()) {
      EvaluationChain chain(*variables, work);
      expression = chain.Run(std::move(expression), dollars - 1);
    }
    if (work.Ended()) {
      // What the work refused was refused for a block that does not run.
      variables->TakeTextLimitReached();
      if (foreign) foreign->Weigh(CForeignLoadWork::WorkOf(block) + work.Used());
      return WorkEnded(block, work, foreign);
    }
    value = std::move(expression);
    if (shown) traced += "(" + (secret ? "****" : value) + ")";
  }
  // The parameters and the handler's loops count on one meter.
  if (foreign) meter.Begin(foreign);
  // A parameter whose text would grow too long: the block does not run, so that what
  // it would have stored keeps its old value.
  if (variables->TakeTextLimitReached()) {
    LogTextTooLong(&block, true);
    return true;
  }
  if (trace) {
    if (block.line > 0) {
      Log(3, "%s(%d): %s%s", caret.file.c_str(), block.line, block.command.c_str(), traced.c_str());
    } else {
      Log(3, "%s%s", block.command.c_str(), traced.c_str());
    }
  }
  {
    ForeignLoadInForce inForce(foreignLoadInForce, block.foreignLoad);
    ChosenInForce<ChosenParams> chosenInForce(chosenParams_, ChosenParams{&block, chosen});
    if (!engineIssued && block.line != -1) {
      bool filtered = false;
      if (lua->TagFilter(block, filtered)) {
        Log(1, "[Lua] TagFilter %s: %s", block.command.c_str(), lua->lastError.c_str());
      } else if (filtered) {
        return false;
      }
    }
    if (TagHandler handler = FindHandler(block, held)) {
      (this->*handler)(block, engineIssued);
    } else {
      TagUnknown(block, engineIssued);
    }
  }
  if (gate && gate->Refused()) LogPlayerDataKept(block.command, *foreign);
  // The loops of its operation counted on the same meter: past it, the block stored
  // nothing.
  const EvaluationWork* work = meter.Begun();
  if (foreign) foreign->Weigh(CForeignLoadWork::WorkOf(block) + (work ? work->Used() : 0));
  const bool refused = work && work->Ended() && WorkEnded(block, *work, foreign);
  if (variables->TakeTextLimitReached()) LogTextTooLong(&block, false);
  return refused;
}

bool CVelmora::RunTag(CScriptBlock& block, bool engineIssued, HeldBlock* held, uint32_t chosen) {
  if (block.command.empty()) return false;
  if (block.namesChosen) chosen = kAllParamsChosen;
  if (replayingLoad || foreignLoadInForce != 0 || block.foreignLoad != 0)
    return RunForeignBlock(block, engineIssued, held, chosen);
  return RunBlock(block, engineIssued, held, nullptr, chosen);
}

__attribute__((noinline)) bool CVelmora::RunForeignBlock(CScriptBlock& block, bool engineIssued,
                                                         HeldBlock* held, uint32_t chosen) {
  // The rest of a load's blocks give way to a request to end the program.
  if (replayingLoad && LoadStopRequested()) return false;
  // A block that runs while a block from elsewhere runs (replayed by its load, or run
  // through tag or Lua) is that save's too, and so is every copy of it that a handler
  // keeps to run later.
  if (block.foreignLoad == 0 && !held) block.foreignLoad = foreignLoadInForce;
  if (block.foreignLoad == 0) return RunBlock(block, engineIssued, held, nullptr, chosen);
  CForeignLoadWork& foreign = foreignLoads.Find(block.foreignLoad);
  if (foreign.Spent()) return true;
  // A block that could not fit what is left, even at the fastest rate of any work, does
  // not start; one that runs is charged what it took, its handler's own blocks apart.
  bool refused = true;
  if (!foreign.Fits(CForeignLoadWork::WorkOf(block))) {
    foreign.Spend();
  } else {
    CForeignLoadClock::Scope measured(foreignLoads.clock, &foreign);
    refused = RunBlock(block, engineIssued, held, &foreign, chosen);
  }
  if (!foreign.Spent()) return refused;
  // The block that passed the budget stopped where its work asked, and counts as
  // refused: no record keeps it. A block its handler ran may have told it already.
  SpendForeignBudget(block, foreign);
  return true;
}

bool CVelmora::WorkEnded(const CScriptBlock& block, const EvaluationWork& work, CForeignLoadWork* foreign) {
  if (foreign) {
    // Stopped by its budget, or bounded below a block's bound by what is left of it: the
    // budget refused the block, which RunForeignBlock tells.
    if (work.Stopped() ? foreignLoads.clock.RunningPastBudget()
                       : work.Bound() < CForeignLoadWork::kBlockBound) {
      foreign->Spend();
      return true;
    }
  }
  if (work.Stopped()) {
    LogClosing(block);
    return false;
  }
  LogWorkBoundPassed(&block, work.Bound());
  return true;
}

CVelmora::TagHandler CVelmora::FindHandler(const CScriptBlock& block, HeldBlock* held) const {
  if (held) {
    // The kept copy is made only for the command the handler was found for.
    const KeptRunCopy* kept = held->runCopy.get();
    if ((kept && &kept->block == &block) || SameText(held->command, block.command)) return held->handler;
  }
  auto found = tagTable.find(block.command);
  const TagHandler handler = found == tagTable.end() ? nullptr : found->second;
  if (held) {
    held->command = block.command;
    held->handler = handler;
    held->readsBlockOnly = ReadsBlockOnly(handler);
  }
  return handler;
}

void CVelmora::LogTextTooLong(const CScriptBlock* block, bool blockSkipped) {
  const unsigned limit = static_cast<unsigned>(CVariables::kMaxTextSize);
  if (!block) {
    Log(1, "文字列が%uバイトを超えるため、変数に代入しませんでした。", limit);
  } else if (blockSkipped) {
    Log(1, "%s(%d): [%s] 文字列が%uバイトを超えるため、タグを実行しません。", caret.file.c_str(), block->line,
        block->command.c_str(), limit);
  } else {
    Log(1, "%s(%d): [%s] 文字列が%uバイトを超えるため、変数に代入しませんでした。", caret.file.c_str(),
        block->line, block->command.c_str(), limit);
  }
}

bool CVelmora::LoadStopRequested() {
  // Reading the window system's events costs more than a block: a close the player asks
  // for is looked for every so many blocks, a signal at every one.
  static constexpr uint32_t kBlocksBetweenEventReads = 64;
  if (++blocksSinceEventRead_ >= kBlocksBetweenEventReads) {
    blocksSinceEventRead_ = 0;
    platform::ReadWindowEvents();
  }
  return platform::IsCloseRequestPending();
}

std::string CVelmora::EvaluateExpression(const std::string& text) {
  EvaluationWork work(EvaluationWork::kBound, StopCheck());
  CCompute::WorkScope scope(*variables, work);
  std::string value = variables->EvaluateText(text);
  if (work.OverBound()) LogWorkBoundPassed(nullptr, work.Bound());
  return value;
}

void CVelmora::LogWorkBoundPassed(const CScriptBlock* block, uint64_t bound) {
  const unsigned long long shown = bound;
  if (!block) {
    Log(1, "[Lua] var: 式の処理量が%lluバイトを超えるため、計算しませんでした。", shown);
  } else {
    Log(1, "%s(%d): [%s] タグの式と処理の量が合わせて%lluバイトを超えるため、タグを実行しません。",
        caret.file.c_str(), block->line, block->command.c_str(), shown);
  }
}

void CVelmora::LogClosing(const CScriptBlock& block) {
  Log(1, "%s(%d): [%s] 終了が求められたため、タグを実行しません。", caret.file.c_str(), block.line,
      block.command.c_str());
}

void CVelmora::LogCallTooDeep(const CScriptBlock& block) {
  Log(1, "%s(%d): [%s] 呼び出しが%u段を超えるため、呼び出しません。", caret.file.c_str(), block.line,
      block.command.c_str(), static_cast<unsigned>(kMaxCallDepth));
}

void CVelmora::TagUnknown(CScriptBlock& block, bool) {
  // At the deepest level no macro can run.
  if (IsCallStackFull()) {
    LogCallTooDeep(block);
    return;
  }
  // The last added macro file wins. The walk is over a copy: compiling a macro file
  // runs its Lua, which may add or remove macro files through the host.
  const std::vector<std::string> files = macroFiles;
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    if (Call(*file, block.command)) continue;
    // Under a block from elsewhere's gate, a parameter named as the player's data or a
    // temporary would hide the game's own from the macro's expressions.
    for (const auto& [key, value] : block.params) variables->SetLocal(key, value);
    return;
  }
  LogNoHandler(block);
}

void CVelmora::LogNoHandler(const CScriptBlock& block) {
  Log(1, "%s(%d): [%s] 未知のタグ、または未定義のマクロです。", caret.file.c_str(), block.line,
      block.command.c_str());
}

}  // namespace velmora
