// The fields of the game-state archive of slot saves and autosave.dat that hold the
// engine's settings and modes, the script cursor and the call stack, and the records
// that rebuild the screen and the sound: ids 1 to 29, in the order in which they are
// written and read. The variables (30), the message layers in the tree (64), the marks
// of the settings that came from elsewhere (72) and the backlog (31) follow them
// (gamestate_writer.cpp, gamestate_reader.cpp). What a save from elsewhere may bring of
// each is in foreign/gamestatefieldrules.h.
//
// One walk serves the writer, the reader and the reader's first look at a file: it
// visits the engine's members and the save data's records, or a CGameState that holds
// a copy of them, with the same names.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"

namespace velmora {

// The fields 1 to 29 read from a file, apart from the running game.
struct CGameState {
  using TweenMap = std::map<std::string, CVelmora::TweenInfos>;
  using Icons = std::map<std::string, CVelmora::CIconInfo>;
  using BlockLists = std::map<std::string, std::vector<CScriptBlock>>;

  bool autoModeAllowed = false;
  Icons autoModeIcons;
  bool skipAllowed = true;
  std::unique_ptr<CVelmora::CVelmoraKeyConfig> keyConfig = std::make_unique<CVelmora::CVelmoraKeyConfig>();
  std::vector<std::string> macroFiles;
  bool trackAlreadyRead = true;
  CCaret caret;
  std::vector<CCaret> callStack;
  bool rclickEnabled = false;
  std::string rclickFile;
  bool inRClick = false;
  int32_t rclickCallDepth = 0;
  int32_t autoSaveMode = 0;
  int32_t debugMode = 0;
  int32_t debugLevel = 0;
  bool autoModeStopByClick = true;
  bool autoModeStopByStop = true;
  std::vector<std::string> autoModeSyncSounds;
  bool skipUnread = false;
  std::string currentMessageLayerName;
  std::deque<std::string> messageLayerStack;
  CFontProperty defaultFont;
  TweenMap charInTweens;
  TweenMap charOutTweens;
  TweenMap showTweens;
  TweenMap hideTweens;
  bool hideEnabled = false;
  std::set<std::string> hideLayers;
  std::string backlogMessageLayer;
  bool writeBacklog = true;
  bool backlogIncludeFont = true;
  bool backlogEnabled = false;
  std::set<std::string> backlogHideLayers;
  Icons backlogIcons;
  std::map<std::string, CVelmora::CGlyphInfo> glyphs;
  std::map<int32_t, CScriptBlock> pushHandlers;
  std::array<CScriptBlock, CVelmora::EVENT_BLOCK_COUNT> eventBlocks;
  std::string luaOnEnterFrame;
  std::string luaOnClickWaitIn;
  std::string luaOnClickWaitOut;
  std::string luaOnSave;
  std::string luaOnLoad;

  BlockLists pageBlocks;
  std::map<std::string, CFontStack> pageStartProperties;
  std::map<std::string, CScriptBlock> pageStartSettings;
  std::map<std::string, CScriptBlock> pendingSettings;
  BlockLists layerRecords;
  std::map<std::string, CScriptBlock> soundEffectBlocks;
  bool musicRecorded = false;
  CScriptBlock musicBlock;
};

// Calls field(id, member) for the fields 1 to 29 in their order: the engine's members
// first, then the save data's records. The music block (29) is visited only while the
// music flag (28), written or just read, is set.
template <typename Engine, typename Records, typename Field>
void VisitGameStateFields(Engine& engine, Records& records, Field&& field) {
  field(1, engine.autoModeAllowed);
  field(19, engine.autoModeIcons);
  field(2, engine.skipAllowed);
  field(65, *engine.keyConfig);
  field(36, engine.macroFiles);
  field(71, engine.trackAlreadyRead);
  field(3, engine.caret);
  field(4, engine.callStack);
  field(6, engine.rclickEnabled);
  field(51, engine.rclickFile);
  field(7, engine.inRClick);
  field(8, engine.rclickCallDepth);
  field(5, engine.autoSaveMode);
  field(9, engine.debugMode);
  field(39, engine.debugLevel);
  field(57, engine.autoModeStopByClick);
  field(58, engine.autoModeStopByStop);
  field(35, engine.autoModeSyncSounds);
  field(68, engine.skipUnread);
  field(11, engine.currentMessageLayerName);
  field(12, engine.messageLayerStack);
  field(63, engine.defaultFont);
  field(13, engine.charInTweens);
  field(14, engine.charOutTweens);
  field(59, engine.showTweens);
  field(60, engine.hideTweens);
  field(15, engine.hideEnabled);
  field(16, engine.hideLayers);
  field(62, engine.backlogMessageLayer);
  field(52, engine.writeBacklog);
  field(61, engine.backlogIncludeFont);
  field(17, engine.backlogEnabled);
  field(37, engine.backlogHideLayers);
  field(20, engine.backlogIcons);
  field(18, engine.glyphs);
  field(56, engine.pushHandlers);
  // automodein, automodeout, commandskipin, commandskipout, controlskipin,
  // controlskipout, hidein, hideout, backlogin, backlogout: 40 to 49; dirchg: 33.
  for (int32_t event = CVelmora::EVENT_AUTOMODE_IN; event <= CVelmora::EVENT_BACKLOG_OUT; ++event)
    field(40 + event, engine.eventBlocks[static_cast<size_t>(event)]);
  field(33, engine.eventBlocks[CVelmora::EVENT_DIRCHG]);
  field(34, engine.luaOnEnterFrame);
  field(38, engine.luaOnClickWaitIn);
  field(50, engine.luaOnClickWaitOut);
  field(69, engine.luaOnSave);
  field(70, engine.luaOnLoad);

  field(24, records.pageBlocks);
  field(25, records.pageStartProperties);
  field(66, records.pageStartSettings);
  field(67, records.pendingSettings);
  field(26, records.layerRecords);
  field(53, records.soundEffectBlocks);
  field(28, records.musicRecorded);
  if (records.musicRecorded) field(29, records.musicBlock);
}

// The other fields of the archive.
constexpr int32_t kVariablesField = 30;
constexpr int32_t kBacklogField = 31;
constexpr int32_t kAttachedMessageLayersField = 64;
// Which settings came from elsewhere (settingmarks.h).
constexpr int32_t kSettingMarksField = 72;

// Fields that the reader, its filter and the settings' rules name.
constexpr int32_t kAutoModeAllowedField = 1;
constexpr int32_t kSkipAllowedField = 2;
constexpr int32_t kAutoSaveModeField = 5;
constexpr int32_t kRClickEnabledField = 6;
constexpr int32_t kCurrentMessageLayerField = 11;
constexpr int32_t kMessageLayerStackField = 12;
constexpr int32_t kCharInTweensField = 13;
constexpr int32_t kCharOutTweensField = 14;
constexpr int32_t kHideEnabledField = 15;
constexpr int32_t kHideLayersField = 16;
constexpr int32_t kBacklogEnabledField = 17;
constexpr int32_t kGlyphsField = 18;
constexpr int32_t kAutoModeIconsField = 19;
constexpr int32_t kBacklogIconsField = 20;
constexpr int32_t kAutoModeSyncSoundsField = 35;
constexpr int32_t kMacroFilesField = 36;
constexpr int32_t kBacklogHideLayersField = 37;
constexpr int32_t kRClickFileField = 51;
constexpr int32_t kWriteBacklogField = 52;
constexpr int32_t kAutoModeStopByClickField = 57;
constexpr int32_t kAutoModeStopByStopField = 58;
constexpr int32_t kShowTweensField = 59;
constexpr int32_t kHideTweensField = 60;
constexpr int32_t kBacklogIncludeFontField = 61;
constexpr int32_t kBacklogMessageLayerField = 62;
constexpr int32_t kDefaultFontField = 63;
constexpr int32_t kKeyConfigField = 65;
constexpr int32_t kSkipUnreadField = 68;
constexpr int32_t kTrackAlreadyReadField = 71;
constexpr int32_t kCaretField = 3;
constexpr int32_t kCallStackField = 4;
constexpr int32_t kDebugModeField = 9;
constexpr int32_t kDebugLevelField = 39;
constexpr int32_t kPageBlocksField = 24;
constexpr int32_t kLayerRecordsField = 26;
constexpr int32_t kMusicBlockField = 29;
constexpr int32_t kSoundEffectsField = 53;
constexpr int32_t kPushHandlersField = 56;
constexpr int32_t kPageStartSettingsField = 66;
constexpr int32_t kPendingSettingsField = 67;
// The field of an event block (CVelmora::EVENT_...).
constexpr int32_t EventBlockField(int32_t event) {
  return event == CVelmora::EVENT_DIRCHG ? 33 : 40 + event;
}

}  // namespace velmora
