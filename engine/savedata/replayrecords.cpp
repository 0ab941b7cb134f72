// The replay records: the layer tags that rebuild the picture when a save is loaded,
// kept short by folding property changes into one record and erasing what a later tag
// undid; and the repair of the call stack's return positions after a script changed.
// The replay itself runs within a budget of pixels (replaybudget.h).
#include <vector>

#include "engine/cvelmora.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/foreign/replaybudget.h"

namespace velmora {
namespace {

// Both the record and the block have the key, with equal values.
bool SameValue(const CScriptBlock& record, const CScriptBlock& block, const std::string& key) {
  auto mine = record.params.find(key);
  auto theirs = block.params.find(key);
  return mine != record.params.end() && theirs != block.params.end() && mine->second == theirs->second;
}

}  // namespace

void CSaveData::StoreTagBlock(const CScriptBlock& block, const std::set<std::string>& keys, bool append) {
  auto id = block.params.find("id");
  if (id == block.params.end()) return;
  std::vector<CScriptBlock>& records = layerRecords[id->second];
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (record->command != block.command) continue;
    bool matches = true;
    for (const std::string& key : keys) matches = matches && SameValue(*record, block, key);
    if (!matches) continue;
    for (const auto& [key, value] : block.params) record->params[key] = value;
    // What a block from elsewhere folded in is that load's too, in every later save.
    if (record->foreignLoad == 0) record->foreignLoad = block.foreignLoad;
    return;
  }
  if (append) records.push_back(block);
}

void CSaveData::EraseTagBlock(const std::string& id, const std::string& command,
                              const std::map<std::string, std::string>& values, bool all) {
  std::vector<CScriptBlock>& records = layerRecords[id];
  for (auto record = records.rbegin(); record != records.rend();) {
    bool matches = record->command == command;
    for (const auto& [key, value] : values) {
      auto found = record->params.find(key);
      matches = matches && found != record->params.end() && found->second == value;
    }
    if (!matches) {
      ++record;
      continue;
    }
    // Erasing through the base iterator keeps the walk going from the next older one.
    record = std::vector<CScriptBlock>::reverse_iterator(records.erase(std::next(record).base()));
    if (!all) return;
  }
}

void CSaveData::EraseRecordsBelow(const std::string& path) {
  const std::string prefix = path + ".";
  auto record = layerRecords.lower_bound(prefix);
  while (record != layerRecords.end() && record->first.compare(0, prefix.size(), prefix) == 0)
    record = layerRecords.erase(record);
}

void CSaveData::ReplayRecords(const std::string& saveName) {
  CReplayBudget budget(replayBudgetLimit);
  ReplayRecords(saveName, budget);
}

void CSaveData::ReplayRecords(const std::string& saveName, CReplayBudget& budget) {
  ReplayLayerRecords(*engine_, budget, saveName);
}

void CSaveData::RepairCallStack() {
  for (CCaret& frame : engine_->callStack) {
    const CScriptBlock& saved = frame.resumeBlock;
    if (saved.line <= 0) continue;
    static const CVelmora::Script kNoScript;
    auto found = engine_->scripts.find(frame.file);
    const CVelmora::Script& script = found == engine_->scripts.end() ? kNoScript : found->second;
    if (frame.index >= 0 && static_cast<size_t>(frame.index) < script.size() && *script[frame.index] == saved)
      continue;
    size_t index = 0;
    while (index < script.size() && !(*script[index] == saved)) ++index;
    if (index == script.size()) {
      engine_->Log(1, "ロードデータの自己修復に失敗しました file:%s index:%d", frame.file.c_str(),
                   frame.index);
      continue;
    }
    engine_->Log(1, "ロードデータを自己修復しました file:%s index:%d->%lu", frame.file.c_str(), frame.index,
                 static_cast<unsigned long>(index));
    frame.index = static_cast<int32_t>(index);
  }
}

}  // namespace velmora
