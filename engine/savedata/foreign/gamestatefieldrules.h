// The inventory of everything a slot save holds, with the rule by which a save from
// elsewhere brings it into the running game. Every field that the writer writes (the
// walk of gamestatefields.h, the variables, the message layers in the tree, the
// backlog, the setting marks, the save's mark), and the members of those that hold
// things of different kinds, has exactly one of three rules:
// - a block: marked, gated and weighed (kForeignBlockFields tells how each is judged);
// - data: values the game's scripts read or the screen shows, within their bounds;
// - a setting: how the game reads and runs its own code (which Lua functions the engine
//   calls, which scripts its macros and right click come from, which message layer it
//   writes to, its keys, fonts, tweens, hidden layers, backlog and modes). A setting from
//   elsewhere is taken only by the rule of its own given here (settingrules.h), else it
//   stays as the game had it before the load ("as the game had it": the running game's,
//   or the engine's start's where a block from elsewhere had set it); a setting that a
//   block from elsewhere changes keeps that mark in every save (settingmarks.h), and is
//   judged by its rule at every load, the player's own included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

enum class FieldRule { kBlock, kData, kSetting };

struct GameStateFieldRule {
  int32_t field;
  // The id of a member inside the field's own archive, or kWholeField.
  int32_t member;
  FieldRule rule;
  const char* holds;
  // The setting's rule, or the bound of the data.
  const char* how;
};

inline constexpr int32_t kWholeField = 0;

// A text of a setting (a message layer's name, a layer's path, a face, a sound's id, a
// script's name) holds at most this many bytes, and a list of them this many entries:
// far above any game's, and a save cannot swell every later save and system.dat with it.
inline constexpr size_t kMostSettingTextBytes = 256;
inline constexpr size_t kMostSettingEntries = 256;

inline constexpr GameStateFieldRule kGameStateFields[] = {
    {1, kWholeField, FieldRule::kSetting, "automatic mode allowed", "taken"},
    {19, kWholeField, FieldRule::kSetting, "the automatic mode icons per message layer",
     "per layer: a layer the save may name (11), with a path of at most 256 bytes; else the entry as the "
     "game had it, or none"},
    {2, kWholeField, FieldRule::kSetting, "skipping allowed", "taken"},
    {65, 1, FieldRule::kSetting, "the keys of the key roles",
     "taken, but a role that had a key keeps those keys when the save leaves it none: before the load, or "
     "by default where a block from elsewhere had changed the role"},
    {36, kWholeField, FieldRule::kSetting, "the macro files",
     "macro.iet or a script that a macroadd of the game's own scripts names; at most 256; the others "
     "dropped, none left gives macro.iet"},
    {71, kWholeField, FieldRule::kSetting, "already-read recording on", "taken"},
    {3, 1, FieldRule::kData, "the cursor's state", "a state that would wait for what the game lacks runs on"},
    {3, 2, FieldRule::kData, "the cursor's state before a wait", "as the state"},
    {3, 3, FieldRule::kData, "the cursor's script", "a script of the game's, else the save is refused"},
    {3, 4, FieldRule::kData, "the cursor's place", "taken"},
    {3, 6, FieldRule::kBlock, "the cursor's queue", "kForeignBlockFields"},
    {3, 7, FieldRule::kData, "the glyph shown at the cursor's wait", "taken"},
    {3, 8, FieldRule::kBlock, "the cursor's resume block", "kForeignBlockFields: compared only"},
    {4, 1, FieldRule::kData, "the calls' states", "as the cursor's"},
    {4, 2, FieldRule::kData, "the calls' states before a wait", "as the cursor's"},
    {4, 3, FieldRule::kData, "the calls' scripts", "as the cursor's"},
    {4, 4, FieldRule::kData, "the calls' places", "taken; repaired by their resume blocks"},
    {4, 6, FieldRule::kBlock, "the calls' queues", "kForeignBlockFields"},
    {4, 7, FieldRule::kData, "the calls' glyphs", "taken"},
    {4, 8, FieldRule::kBlock, "the calls' resume blocks", "kForeignBlockFields: compared only"},
    {6, kWholeField, FieldRule::kSetting, "right-click script allowed", "taken"},
    {51, kWholeField, FieldRule::kSetting, "the right-click script",
     "rclick.iet or a script that an rclick of the game's own scripts names; else rclick.iet"},
    {7, kWholeField, FieldRule::kData, "the right-click script is running",
     "only with a call to return from"},
    {8, kWholeField, FieldRule::kData, "the calls inside the right-click script",
     "from 0 to one less than the calls; else held there"},
    {5, kWholeField, FieldRule::kSetting, "the automatic save mode", "0, 1 or 2; else as the game had it"},
    {9, kWholeField, FieldRule::kSetting, "debug mode", "never taken: the player's system.ini's"},
    {39, kWholeField, FieldRule::kSetting, "debug level", "never taken: the player's system.ini's"},
    {57, kWholeField, FieldRule::kSetting, "automatic mode stops on a click", "taken"},
    {58, kWholeField, FieldRule::kSetting, "automatic mode stops at a stop", "taken"},
    {35, kWholeField, FieldRule::kSetting, "the sound effects automatic mode waits for",
     "at most 256 ids of at most 256 bytes; else as the game had it"},
    {68, kWholeField, FieldRule::kSetting, "skipping passes unread blocks", "taken"},
    {11, kWholeField, FieldRule::kSetting, "the current message layer",
     "a layer of at most 256 bytes that the engine's start, a chgmsg, backlog or backloglayer of the "
     "game's own scripts, or the same save (64, 24, 25, 66, 67) makes; else the start's, \"\""},
    {12, kWholeField, FieldRule::kSetting, "the message layers chgmsg keeps",
     "the newest 256, each as the current message layer's rule"},
    {63, kWholeField, FieldRule::kSetting, "the default text property",
     "taken, places and sizes held within their bound, faces of at most 256 bytes; else the face as the "
     "game had it"},
    {13, kWholeField, FieldRule::kSetting, "the in tweens per message layer",
     "per layer: a layer the save may name (11), else dropped; the first 256 records, as of every save"},
    {14, kWholeField, FieldRule::kSetting, "the out tweens per message layer", "as the in tweens"},
    {59, kWholeField, FieldRule::kSetting, "the show tweens per message layer", "as the in tweens"},
    {60, kWholeField, FieldRule::kSetting, "the hide tweens per message layer", "as the in tweens"},
    {15, kWholeField, FieldRule::kSetting, "hiding the message windows allowed", "taken"},
    {16, kWholeField, FieldRule::kSetting, "the layers hidden with the message windows",
     "at most 256 paths of at most 256 bytes; else as the game had it"},
    {62, kWholeField, FieldRule::kSetting, "the message layer that shows the backlog",
     "as the current message layer's rule; else the start's, \"backlog\""},
    {52, kWholeField, FieldRule::kSetting, "cleared pages go to the backlog", "taken"},
    {61, kWholeField, FieldRule::kSetting, "font tags go into the backlog", "taken"},
    {17, kWholeField, FieldRule::kSetting, "opening the backlog allowed", "taken"},
    {37, kWholeField, FieldRule::kSetting, "the layers hidden while the backlog is open", "as 16"},
    {20, kWholeField, FieldRule::kSetting, "the backlog icons per message layer",
     "as the automatic mode icons"},
    {18, kWholeField, FieldRule::kSetting, "the click-wait glyphs per message layer",
     "per layer: a layer the save may name (11), with paths of at most 256 bytes; else the entry as the "
     "game had it, or none"},
    {56, kWholeField, FieldRule::kBlock, "the push handlers", "kForeignBlockFields"},
    {40, kWholeField, FieldRule::kBlock, "the automodein event block", "kForeignBlockFields"},
    {41, kWholeField, FieldRule::kBlock, "the automodeout event block", "kForeignBlockFields"},
    {42, kWholeField, FieldRule::kBlock, "the commandskipin event block", "kForeignBlockFields"},
    {43, kWholeField, FieldRule::kBlock, "the commandskipout event block", "kForeignBlockFields"},
    {44, kWholeField, FieldRule::kBlock, "the controlskipin event block", "kForeignBlockFields"},
    {45, kWholeField, FieldRule::kBlock, "the controlskipout event block", "kForeignBlockFields"},
    {46, kWholeField, FieldRule::kBlock, "the hidein event block", "kForeignBlockFields"},
    {47, kWholeField, FieldRule::kBlock, "the hideout event block", "kForeignBlockFields"},
    {48, kWholeField, FieldRule::kBlock, "the backlogin event block", "kForeignBlockFields"},
    {49, kWholeField, FieldRule::kBlock, "the backlogout event block", "kForeignBlockFields"},
    {33, kWholeField, FieldRule::kBlock, "the dirchg event block", "kForeignBlockFields"},
    {34, kWholeField, FieldRule::kSetting, "the frame's Lua handler",
     "a name of at most 256 bytes, else as the game had it; marked, each call finds it only as a Lua "
     "function of the game's, through plain tables of the globals by raw lookups (gamefunctionbyname.h), "
     "else skips it"},
    {38, kWholeField, FieldRule::kSetting, "the Lua handler of a click wait's start", "as the frame's"},
    {50, kWholeField, FieldRule::kSetting, "the Lua handler of a click wait's end", "as the frame's"},
    {69, kWholeField, FieldRule::kSetting, "the Lua handler of a save", "as the frame's"},
    {70, kWholeField, FieldRule::kSetting, "the Lua handler of a load",
     "as the frame's, in place before the game-wide files are read again, so that the load's own onLoad "
     "is the one the save names, of the game's Lua"},
    {24, kWholeField, FieldRule::kBlock, "the page blocks", "kForeignBlockFields"},
    {25, kWholeField, FieldRule::kBlock, "the pages' starting text properties", "kForeignBlockFields"},
    {66, kWholeField, FieldRule::kBlock, "the pages' starting settings", "kForeignBlockFields"},
    {67, kWholeField, FieldRule::kBlock, "the settings waiting for the next page", "kForeignBlockFields"},
    {26, kWholeField, FieldRule::kBlock, "the layer records", "kForeignBlockFields"},
    {53, kWholeField, FieldRule::kBlock, "the sound effect blocks", "kForeignBlockFields"},
    {28, kWholeField, FieldRule::kData, "music is recorded", "taken with the music block"},
    {29, kWholeField, FieldRule::kBlock, "the music block", "kForeignBlockFields"},
    {30, 1, FieldRule::kSetting, "the variables' quote characters", "never taken: as it was before the load"},
    {30, 2, FieldRule::kData, "the variables",
     "no g., s. or t. name; within the store's bounds, with room left for the game"},
    {30, 3, FieldRule::kData, "the variables' local scopes",
     "only with their calls, and none with a g., s. or t. name"},
    {64, kWholeField, FieldRule::kData, "the message layers in the layer tree",
     "at most 256 message layers with those the save names elsewhere"},
    {31, 7, FieldRule::kData, "the backlog's pages", "at most the backlog's pages"},
    {31, 1, FieldRule::kBlock, "the backlog's text properties", "kForeignBlockFields"},
    {31, 2, FieldRule::kBlock, "the backlog's page blocks", "kForeignBlockFields"},
    {31, 3, FieldRule::kSetting, "the backlog's tweens of a page turned down, in",
     "the first 256 records, as of every save"},
    {31, 4, FieldRule::kSetting, "the backlog's tweens of a page turned down, out",
     "the first 256 records, as of every save"},
    {31, 5, FieldRule::kSetting, "the backlog's tweens of a page turned up, in",
     "the first 256 records, as of every save"},
    {31, 6, FieldRule::kSetting, "the backlog's tweens of a page turned up, out",
     "the first 256 records, as of every save"},
    {72, kWholeField, FieldRule::kData, "which settings came from elsewhere",
     "read from the player's own saves only: a save from elsewhere's settings are all judged"},
    {99, kWholeField, FieldRule::kData, "the player's mark",
     "tells the save's origin; nothing is taken from it"},
};

}  // namespace velmora
