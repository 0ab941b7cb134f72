// Tag dispatch: expansion of "$" parameters, the block trace, the Lua tag filter and
// the call of the bound handler, or of the macro of that name.
#include <algorithm>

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

// A long evaluation or chain of "$" rounds gives way to a request to end the program (a
// signal, or the window closed): the frame loop then ends the program as a close does.
bool CloseRequested() {
  platform::ReadWindowEvents();
  return platform::IsCloseRequestPending();
}

}  // namespace

void CVelmora::ProcessTag(CScriptBlock block, bool engineIssued) {
  RunTag(block, engineIssued);
}

void CVelmora::RunTag(CScriptBlock& block, bool engineIssued, HeldBlock* held) {
  if (block.command.empty()) return;
  // The rest of a load's blocks give way to a request to end the program.
  if (replayingLoad && LoadStopRequested()) return;
  CForeignLoadWork* foreign = ForeignWorkOf(block);
  if (foreign) {
    if (foreign->Spent()) return;
    if (!foreign->TakeBlock(block)) {
      LogForeignWorkSpent(block);
      return;
    }
  }
  // A text refused outside any block (in a Lua handler) is reported now.
  if (variables->TakeTextLimitReached()) LogTextTooLong(nullptr, false);
  const bool trace = debugMode != 0 && debugLevel >= 3 && !engineIssued && !IsCompilerMadeName(block.command);
  std::string traced;
  size_t expanded = 0;
  for (auto& [key, value] : block.params) {
    // Most values are plain: their first byte settles it.
    const size_t dollars =
        value.empty() || value[0] != '$' ? 0 : std::min(value.find_first_not_of('$'), value.size());
    const bool shown = trace && !IsCompilerMadeName(key);
    const bool secret = shown && IsSecret(block, key);
    if (shown) traced += " " + key + "=\"" + (secret ? "****" : value) + "\"";
    if (dollars == 0) continue;
    // Every round of the parameter counts on one meter, which may take no more than
    // what is left of a foreign load's budget.
    EvaluationWork work(foreign ? foreign->ParameterBound() : EvaluationWork::kBound, CloseRequested);
    std::string expression;
    {
      CCompute::WorkScope scope(*variables, work);
      if (held) {
        std::vector<CCompute::HeldExpression>& expressions = held->expressions;
        if (expressions.size() <= expanded) expressions.resize(expanded + 1);
        expression = variables->EvaluateText(value, dollars, expressions[expanded++]);
      } else {
        expression = variables->EvaluateText(value.substr(dollars));
      }
      if (dollars > 1 && !work.Ended()) {
        EvaluationChain chain(*variables, work);
        expression = chain.Run(std::move(expression), dollars - 1);
      }
    }
    const bool spent = foreign && !foreign->Take(work.Used());
    if (work.Ended() || spent) {
      // What the work refused was refused for a block that does not run.
      variables->TakeTextLimitReached();
      if (work.Stopped()) {
        LogClosing(block);
      } else if (spent) {
        LogForeignWorkSpent(block);
      } else {
        LogWorkBoundPassed(&block);
      }
      return;
    }
    value = std::move(expression);
    if (shown) traced += "(" + (secret ? "****" : value) + ")";
  }
  // A parameter whose text would grow too long: the block does not run, so that what
  // it would have stored keeps its old value.
  if (variables->TakeTextLimitReached()) {
    LogTextTooLong(&block, true);
    return;
  }
  if (trace) {
    if (block.line > 0) {
      Log(3, "%s(%d): %s%s", caret.file.c_str(), block.line, block.command.c_str(), traced.c_str());
    } else {
      Log(3, "%s%s", block.command.c_str(), traced.c_str());
    }
  }
  if (!engineIssued && block.line != -1) {
    bool taken = false;
    if (lua->TagFilter(block, taken)) {
      Log(1, "[Lua] TagFilter %s: %s", block.command.c_str(), lua->lastError.c_str());
    } else if (taken) {
      return;
    }
  }
  if (TagHandler handler = FindHandler(block, held)) {
    (this->*handler)(block, engineIssued);
  } else {
    TagUnknown(block, engineIssued);
  }
  if (variables->TakeTextLimitReached()) LogTextTooLong(&block, false);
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

CForeignLoadWork* CVelmora::ForeignWorkOf(const CScriptBlock& block) {
  CForeignLoadWork* foreign = foreignLoadWork.get();
  if (!foreign || !(foreign->replaying || (block.foreignLoad != 0 && block.foreignLoad == foreign->Load())))
    return nullptr;
  return foreign;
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

void CVelmora::LogForeignWorkSpent(const CScriptBlock& block) {
  Log(1,
      "%s: [%s] "
      "外から来たセーブのタグの処理量が合計%uバイトを超えるため、このタグと以降のタグを実行しません。",
      foreignLoadWork->SaveName().c_str(), block.command.c_str(),
      static_cast<unsigned>(foreignLoadWork->Limit()));
}

std::string CVelmora::EvaluateExpression(const std::string& text) {
  EvaluationWork work(EvaluationWork::kBound, CloseRequested);
  CCompute::WorkScope scope(*variables, work);
  std::string value = variables->EvaluateText(text);
  if (work.OverBound()) LogWorkBoundPassed(nullptr);
  return value;
}

void CVelmora::LogWorkBoundPassed(const CScriptBlock* block) {
  const unsigned bound = static_cast<unsigned>(EvaluationWork::kBound);
  if (!block) {
    Log(1, "[Lua] var: 式の処理量が%uバイトを超えるため、計算しませんでした。", bound);
  } else {
    Log(1, "%s(%d): [%s] 式の処理量が%uバイトを超えるため、タグを実行しません。", caret.file.c_str(),
        block->line, block->command.c_str(), bound);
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
    CVelmoraVariables* scope = variables->CurrentScope();
    for (const auto& [key, value] : block.params) scope->SetString(key, value);
    return;
  }
  LogNoHandler(block);
}

void CVelmora::LogNoHandler(const CScriptBlock& block) {
  Log(1, "%s(%d): [%s] 未知のタグ、または未定義のマクロです。", caret.file.c_str(), block.line,
      block.command.c_str());
}

}  // namespace velmora
