// The budget of the blocks that saves from elsewhere bring (foreignloads.h): taking from
// it, and what a spent one leaves behind; the writes that the store's gate refused them.
#include <algorithm>
#include <iterator>

#include "engine/cvelmora.h"

namespace velmora {

bool CVelmora::TakeForeignWork(const CScriptBlock& block, CForeignLoadWork& foreign, uint64_t work) {
  // A block that the handler ran in turn may have spent it.
  const bool spentBefore = foreign.Spent();
  if (foreign.Take(work)) return true;
  if (!spentBefore) ForeignWorkSpent(block, foreign);
  return false;
}

void CVelmora::ForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign) {
  LogForeignWorkSpent(block, foreign);
  DropSpentForeignBlocks();
}

void CVelmora::DropSpentForeignBlocks() {
  const auto spent = [this](const CScriptBlock& held) {
    return held.foreignLoad != 0 && foreignLoads.Find(held.foreignLoad).Spent();
  };
  caret.queue.RemoveIf(spent);
  for (CCaret& frame : callStack) frame.queue.RemoveIf(spent);
  deferredEventBlocks.erase(std::remove_if(deferredEventBlocks.begin(), deferredEventBlocks.end(), spent),
                            deferredEventBlocks.end());
  for (CScriptBlock& event : eventBlocks)
    if (spent(event)) event = CScriptBlock();
  for (auto handler = pushHandlers.begin(); handler != pushHandlers.end();)
    handler = spent(handler->second) ? pushHandlers.erase(handler) : std::next(handler);
}

void CVelmora::LogPlayerDataKept(const std::string& command, const CForeignLoadWork& foreign) {
  if (!playerDataKeptLoads_.insert(foreign.Load()).second) return;
  Log(1, "%s: [%s] 外から来たセーブのタグのため、g. と s. で始まる変数を変えません。",
      foreign.SaveName().c_str(), command.c_str());
}

void CVelmora::WriteAsLoad(uint32_t foreignLoad, const std::string& command,
                           const std::function<void(CVelmoraVariables&)>& write) {
  CVelmoraVariables::Gate gate(*variables, foreignLoad != 0);
  write(*variables);
  if (gate.Refused()) LogPlayerDataKept(command, foreignLoads.Find(foreignLoad));
}

void CVelmora::LogForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign) {
  Log(1,
      "%s: [%s] "
      "外から来たセーブのタグの処理量が合計%uバイトを超えるため、このタグと以降のタグを実行しません。",
      foreign.SaveName().c_str(), block.command.c_str(), static_cast<unsigned>(foreign.Limit()));
}

}  // namespace velmora
