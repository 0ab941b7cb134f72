// The message layers that loading a slot save makes: every layer that its page blocks,
// page-start stacks and settings, and its list of layers in the layer tree name. Each
// is a text layer with fonts of its own, and a name costs a save a few bytes, so a save
// brings back at most kMaxSavedMessageLayers of them, far more than a game shows at
// once (a message window, a name box, a backlog, a few more).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

class CVelmora;
struct CGameState;

constexpr size_t kMaxSavedMessageLayers = 256;

// Keeps, of the message layers that `state` and `attached` name, the current one, those
// in the layer tree and then the others in name order, up to kMaxSavedMessageLayers;
// what the save holds for the others is dropped, with one line naming the save
// `saveName`.
void TrimSavedMessageLayers(CVelmora& engine, CGameState& state, std::vector<std::string>& attached,
                            const std::string& saveName);

}  // namespace velmora
