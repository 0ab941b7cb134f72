/*
 * Caps the message layers that a loaded slot save brings back. Names go into a kept set in
 * priority order until the set is full, and any new name turned away after that is noted. Only
 * then are the attached list and the four per-layer maps of state cut down to the kept names, with
 * one log line.
 */
#include "engine/savedata/savedmessagelayers.h"

#include <algorithm>
#include <set>

#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"

namespace velmora {
namespace {

// Erases each entry whose key is not kept; erase hands back the next entry, so the loop never
// steps from an erased one.
template <typename Map>
void EraseUnkept(Map& map, const std::set<std::string>& kept) {
  for (auto entry = map.begin(); entry != map.end();)
    entry = kept.count(entry->first) ? std::next(entry) : map.erase(entry);
}

}  // namespace

void TrimSavedMessageLayers(CVelmora& engine, CGameState& state, std::vector<std::string>& attached,
                            const std::string& saveName) {
  std::set<std::string> kept;
  bool trimmed = false;
  auto keep = [&](const std::string& name) {
    // Once the set is full, a name already kept still counts as kept; only a new name marks the
    // save as trimmed.
    if (kept.size() < kMaxSavedMessageLayers) {
      kept.insert(name);
    } else if (!kept.count(name)) {
      trimmed = true;
    }
  };
  keep(state.currentMessageLayerName);
  for (const std::string& name : attached) keep(name);
  std::set<std::string> named;
  for (const auto& [name, blocks] : state.pageBlocks) named.insert(name);
  for (const auto& [name, stack] : state.pageStartProperties) named.insert(name);
  for (const auto& [name, block] : state.pageStartSettings) named.insert(name);
  for (const auto& [name, block] : state.pendingSettings) named.insert(name);
  for (const std::string& name : named) keep(name);
  if (!trimmed) return;

  attached.erase(std::remove_if(attached.begin(), attached.end(),
                                [&kept](const std::string& name) { return !kept.count(name); }),
                 attached.end());
  EraseUnkept(state.pageBlocks, kept);
  EraseUnkept(state.pageStartProperties, kept);
  EraseUnkept(state.pageStartSettings, kept);
  EraseUnkept(state.pendingSettings, kept);
  engine.Log(1, "%s: メッセージレイヤーが%u枚を超えるため、超えた分を読み込みません。", saveName.c_str(),
             static_cast<unsigned>(kMaxSavedMessageLayers));
}

}  // namespace velmora
