// The character-tween lists that a slot save brings back: the message layers' in, out,
// show and hide lists and the backlog's page turns, held to what scetween keeps. A save
// is outside data, and every record of a list moves every character of a page.
#pragma once

#include <string>

namespace velmora {

class CBackLog;
class CVelmora;
struct CGameState;

// Cuts every list of `state` and `backlog` to CVelmora::kMaxTweenRecordsPerList records,
// the first ones; when any was longer, logs one line naming the save `saveName`.
void TrimSavedTweenLists(CVelmora& engine, CGameState& state, CBackLog& backlog, const std::string& saveName);

}  // namespace velmora
