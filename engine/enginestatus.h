// The engine state, held by the script cursor. The engine object names the type
// CVelmora::STATUS; the values are stored in save data as 32-bit integers.
#pragma once

#include <cstdint>

namespace velmora {

struct EngineStatus {
  enum STATUS : int32_t {
    RUNNING = 0,
    CLICK_WAIT = 1,
    TRANSITION = 2,
    STOP = 3,
    WAIT = 4,  // for a time, a sound or a video
    HIDDEN = 5,
    BACKLOG = 6,
    VIDEO = 7,
    HTTP = 8,
    DIALOG = 9,
    HELD = 10,  // by Lua
    RESTORING = 11,
    EXIT = 12,
  };
};

}  // namespace velmora
