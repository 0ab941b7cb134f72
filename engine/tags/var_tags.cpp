// The var tag, which stores texts and the results of its operations in variables, and
// the vibrate tag, which has nothing to shake on this platform.
#include <optional>

#include "engine/cvelmora.h"
#include "engine/tags/var/cvarcontext.h"
#include "engine/tags/var/enginequeries.h"
#include "engine/tags/var/messagelistings.h"
#include "platform/charset/charset.h"

namespace velmora {

void CVelmora::FillVarOperations() {
  varOperations = MakeBasicVarOperations();
  AddEngineQueries(varOperations, *this);
  AddMessageListings(varOperations, *this);
}

void CVelmora::TagVar(CScriptBlock& block, bool) {
  // An assignment refused outside any var block (by another tag or Lua) is told now.
  if (variables->TakeBoundReached()) LogVariablesFull(nullptr);
  // Most var blocks store a value: that needs no context.
  if (CVarOperationTable::StoreData(block, *variables)) {
    if (variables->TakeBoundReached()) LogVariablesFull(&block);
    return;
  }
  RunVarOperation(block);
}

// Apart from TagVar, whose plain assignments would otherwise pay for setting up what
// only an operation needs.
__attribute__((noinline)) void CVelmora::RunVarOperation(CScriptBlock& block) {
  // The operation's loops count on the block's meter, and give way to a request to end
  // the program as a "$" parameter's evaluation does; a block without a "$" parameter
  // has none in force, and gets one of its own.
  std::optional<EvaluationWork> own;
  std::optional<CCompute::WorkScope> scope;
  if (!variables->WorkInForce()) scope.emplace(*variables, own.emplace(EvaluationWork::kBound, StopCheck()));
  CVarContext context(
      block, *variables, [this] { return randomGenerator(); },
      [this, &block](int32_t level, const std::string& message) {
        Log(level, "%s(%d): %s", caret.file.c_str(), block.line, platform::Utf8ToGameText(message).c_str());
      });
  varOperations.Run(context);
  if (own && own->Stopped()) {
    LogClosing(block);
  } else if (own && own->OverBound()) {
    LogWorkBoundPassed(&block, own->Bound());
  }
  if (context.EraseAllRefused())
    if (const CForeignLoadWork* foreign = ForeignWorkOf(block)) LogEraseAllKept(*foreign);
  if (variables->TakeBoundReached()) LogVariablesFull(&block);
}

void CVelmora::LogVariablesFull(const CScriptBlock* block) {
  const unsigned count = static_cast<unsigned>(CVariables::kMostVariables);
  const unsigned bytes = static_cast<unsigned>(CVariables::kMostBytes);
  if (!block) {
    Log(1, "変数が%u個または%uバイトを超えるため、変数に代入しませんでした。", count, bytes);
  } else {
    Log(1, "%s(%d): [%s] 変数が%u個または%uバイトを超えるため、変数に代入しませんでした。",
        caret.file.c_str(), block->line, block->command.c_str(), count, bytes);
  }
}

void CVelmora::LogEraseAllKept(const CForeignLoadWork& foreign) {
  if (!eraseAllKeptLoads_.insert(foreign.Load()).second) return;
  Log(1, "%s: [var] 外から来たセーブのタグのため、すべての変数の削除を実行しません。",
      foreign.SaveName().c_str());
}

void CVelmora::TagVibrate(CScriptBlock&, bool) {}

}  // namespace velmora
