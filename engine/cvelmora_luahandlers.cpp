// The Lua functions the engine calls at its events (setEventHandler): each frame, a
// click wait's start and end, a save and a load.
//
// A handler name is a setting of the game state. One that the game's Lua set is called
// as the game named it. One that came from elsewhere (a save from elsewhere brought it
// back, or the player's own save kept it with that mark) resumes a function of the
// game's own Lua, as a cursor from elsewhere resumes the game's own script: at every
// call it is looked up anew, only among the game's Lua functions (gamefunctionbyname.h),
// so that a function a script defines after the load is found once it is there. What
// it reaches then runs as the game's own handler would at that moment.
#include <iterator>

#include "engine/cvelmora.h"
#include "engine/lua/gamefunctionbyname.h"

namespace velmora {
namespace {

struct LuaHandlerSlot {
  std::string CVelmora::*name;
  // The game-state field that holds the name (gamestatefields.h).
  int32_t field;
  const char* what;
};

// By CVelmora::LuaHandler.
constexpr LuaHandlerSlot kLuaHandlerSlots[] = {{&CVelmora::luaOnEnterFrame, 34, "onEnterFrame"},
                                               {&CVelmora::luaOnClickWaitIn, 38, "onClickWaitIn"},
                                               {&CVelmora::luaOnClickWaitOut, 50, "onClickWaitOut"},
                                               {&CVelmora::luaOnSave, 69, "onSave"},
                                               {&CVelmora::luaOnLoad, 70, "onLoad"}};
static_assert(std::size(kLuaHandlerSlots) == static_cast<size_t>(CVelmora::LuaHandler::kLoad) + 1);

}  // namespace

void CVelmora::CallLuaHandler(LuaHandler handler, const CLua::Arguments& arguments) {
  const LuaHandlerSlot& slot = kLuaHandlerSlots[static_cast<size_t>(handler)];
  std::string& name = this->*slot.name;
  if (name.empty()) return;
  bool failed = false;
  if (!settingMarks.Marked(slot.field)) {
    failed = lua->CallFunction(name, arguments);
  } else {
    switch (CallGameFunctionByName(*lua, name, arguments)) {
      case GameFunctionCall::kCalled:
        break;
      case GameFunctionCall::kFailed:
        failed = true;
        break;
      case GameFunctionCall::kNotAGameFunction: {
        // Looked up again at the next call, told only once.
        std::string& told = refusedLuaHandlers_[slot.field];
        if (told != name) {
          told = name;
          Log(1, "[Lua] %s %s: 外から来た名前がゲームのLuaの関数を指さないため、呼びません。", slot.what,
              name.c_str());
        }
        break;
      }
    }
  }
  if (!failed) return;
  Log(1, "[Lua] %s %s: %s", slot.what, name.c_str(), lua->lastError.c_str());
  // A failing handler runs once, until the game's Lua sets it anew.
  name.clear();
}

bool CVelmora::SetLuaHandler(const std::string& key, const std::string& name) {
  LuaHandler handler;
  if (key == "onEnterFrame") {
    handler = LuaHandler::kEnterFrame;
  } else if (key == "onClickWait" || key == "onClickWaitIn") {
    handler = LuaHandler::kClickWaitIn;
  } else if (key == "onClickWaitOut") {
    handler = LuaHandler::kClickWaitOut;
  } else if (key == "onSave") {
    handler = LuaHandler::kSave;
  } else if (key == "onLoad") {
    handler = LuaHandler::kLoad;
  } else {
    return false;
  }
  const LuaHandlerSlot& slot = kLuaHandlerSlots[static_cast<size_t>(handler)];
  this->*slot.name = name;
  // What the game's Lua names while a block from elsewhere runs (its tag filter, a
  // handler that block brought about) may be that block's choice.
  settingMarks.Note(slot.field, foreignLoadInForce != 0);
  return true;
}

}  // namespace velmora
