// The settings of a save from elsewhere (settingrules.h): for every setting of the
// inventory, a save from elsewhere that holds a hostile value of it leaves the game as
// its rule says (as the game had it, cut to its bounds, or taken where every value is the
// game's own kind); and a block from elsewhere that changes it leaves the setting marked
// through the player's own save, whose load judges it again.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/foreign/gamestatefieldrules.h"
#include "engine/savedata/foreign/settingrules.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/support/hostile_save_fixture.h"

namespace velmora {
namespace {

using Origin = CSaveData::Origin;

const std::string kLong(kMostSettingTextBytes + 1, 'L');

template <typename List>
std::string Joined(const List& list) {
  std::string text;
  for (const auto& entry : list) text += std::string(entry) + "|";
  return text;
}

std::vector<std::string> Many(const char* prefix) {
  std::vector<std::string> names;
  for (size_t i = 0; i <= kMostSettingEntries; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

std::string Flag(bool on) {
  return on ? "1" : "0";
}

template <typename Map, typename Show>
std::string PerLayer(const Map& map, Show show) {
  std::string text;
  for (const auto& [layer, value] : map) text += layer + "=" + show(value) + ";";
  return text;
}

std::string Tweens(const std::map<std::string, CVelmora::TweenInfos>& lists) {
  return PerLayer(lists, [](const CVelmora::TweenInfos& list) { return std::to_string(list.size()); });
}

std::string Icons(const std::map<std::string, CVelmora::CIconInfo>& icons) {
  return PerLayer(icons, [](const CVelmora::CIconInfo& icon) { return Flag(icon.enabled) + icon.path; });
}

std::string RoleKeys(const CVelmora& e, int32_t role) {
  auto keys = e.keyConfig->GetKeys().find(role);
  std::string text;
  if (keys != e.keyConfig->GetKeys().end())
    for (int32_t key : keys->second) text += std::to_string(key) + ",";
  return text;
}

CVelmora::TweenInfos ManyTweens() {
  return CVelmora::TweenInfos(CVelmora::kMaxTweenRecordsPerList + 1);
}

// What the game has after a load where a save held a hostile value.
enum class After {
  kAsTheGameHadIt,  // the setting as it was before the load
  kTaken,           // every value is one the game's own code may hold
  kCut,             // cut to its bounds: `cut`
};

struct SettingCase {
  int32_t field;
  // The entry a block from elsewhere marks (a message layer's, a role's), or none for the
  // whole field.
  std::optional<std::string> entry;
  // The setting as the game's own code reads it.
  std::function<std::string(CVelmora&)> read;
  // Makes the setting hostile in a save's state.
  std::function<void(CVelmora&)> hostile;
  After after;
  std::string cut = {};
  // A block from elsewhere that changes the setting, and what the game has once the
  // player's own save made after it is loaded again; none where no block can change it
  // (only the game's Lua, or blocks that only the game's scripts hold).
  std::vector<CScriptBlock> marked = {};
  After afterMarked = After::kAsTheGameHadIt;
};

// The settings of which the rules leave nothing of the hostile save: debugging, never
// taken, and the icons and glyphs of its cases, all dropped. What a load takes of any
// other carries the mark.
bool TakesSomeOf(const SettingCase& c) {
  static const std::set<int32_t> kNothing = {kDebugModeField, kDebugLevelField, kAutoModeIconsField,
                                             kBacklogIconsField, kGlyphsField};
  return !kNothing.count(c.field);
}

std::vector<SettingCase> Cases() {
  const auto flag = [](int32_t field, bool CVelmora::*member) {
    return SettingCase{field, std::nullopt, [member](CVelmora& e) { return Flag(e.*member); },
                       [member](CVelmora& e) { e.*member = !(e.*member); }, After::kTaken};
  };
  // Another function of the game's Lua is taken, marked; a name past the bound is not.
  const auto handler = [](int32_t field, std::string CVelmora::*member) {
    return SettingCase{field, std::nullopt, [member](CVelmora& e) { return e.*member; },
                       [member](CVelmora& e) { e.*member = "game.other"; }, After::kTaken};
  };
  const auto longHandler = [](int32_t field, std::string CVelmora::*member) {
    return SettingCase{field, std::nullopt, [member](CVelmora& e) { return e.*member; },
                       [member](CVelmora& e) { e.*member = "game." + kLong; }, After::kAsTheGameHadIt};
  };
  const auto paths = [](int32_t field, std::set<std::string> CVelmora::*member) {
    return SettingCase{field, std::nullopt, [member](CVelmora& e) { return Joined(e.*member); },
                       [member](CVelmora& e) {
                         const std::vector<std::string> many = Many("p");
                         e.*member = std::set<std::string>(many.begin(), many.end());
                       },
                       After::kAsTheGameHadIt};
  };
  const auto tweens = [](int32_t field, std::map<std::string, CVelmora::TweenInfos> CVelmora::*member,
                         const char* type) {
    return SettingCase{field,
                       "",
                       [member](CVelmora& e) { return Tweens(e.*member); },
                       [member](CVelmora& e) {
                         // Of a layer that no one makes, of one past the names' bound, and
                         // too many of the current layer.
                         (e.*member)["nowhere"].resize(1);
                         (e.*member)[kLong].resize(1);
                         (e.*member)[""] = ManyTweens();
                       },
                       After::kCut,
                       "=256;",
                       {CScriptBlock("scetween", 0, {{"mode", "add"}, {"type", type}, {"param", "alpha"}})},
                       After::kTaken};
  };
  const auto backlogTweens = [](const char* type, bool up, bool out) {
    return SettingCase{
        kBacklogField,
        type,
        [up, out](CVelmora& e) { return std::to_string(e.backlog->GetTweenList(up, out).size()); },
        [up, out](CVelmora& e) { e.backlog->GetTweenList(up, out) = ManyTweens(); },
        After::kCut,
        "256",
        {CScriptBlock("scetween", 0, {{"mode", "add"}, {"type", type}, {"param", "alpha"}})},
        After::kTaken};
  };
  return {
      flag(kAutoModeAllowedField, &CVelmora::autoModeAllowed),
      {kAutoModeIconsField, std::nullopt, [](CVelmora& e) { return Icons(e.autoModeIcons); },
       [](CVelmora& e) {
         e.autoModeIcons[""] = CVelmora::CIconInfo(true, kLong);
         e.autoModeIcons["nowhere"] = CVelmora::CIconInfo(true, "icon");
       },
       After::kAsTheGameHadIt},
      flag(kSkipAllowedField, &CVelmora::skipAllowed),
      {kKeyConfigField,
       "0",
       [](CVelmora& e) { return RoleKeys(e, 0); },
       [](CVelmora& e) { e.keyConfig->Clear(0); },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("keyconfig", "role", "0")}},
      {kMacroFilesField,
       std::nullopt,
       [](CVelmora& e) { return Joined(e.macroFiles); },
       [](CVelmora& e) {
         e.macroFiles = {"other.iet", "macro.iet", "more.iet"};
       },
       After::kCut,
       "macro.iet|more.iet|",
       {CScriptBlock("macroadd", "file", "other.iet")}},
      flag(kTrackAlreadyReadField, &CVelmora::trackAlreadyRead),
      flag(kRClickEnabledField, &CVelmora::rclickEnabled),
      {kRClickFileField,
       std::nullopt,
       [](CVelmora& e) { return e.rclickFile; },
       [](CVelmora& e) { e.rclickFile = "other.iet"; },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("rclick", "file", "other.iet")}},
      {kAutoSaveModeField, std::nullopt, [](CVelmora& e) { return std::to_string(e.autoSaveMode); },
       [](CVelmora& e) { e.autoSaveMode = 7; }, After::kAsTheGameHadIt},
      {kDebugModeField, std::nullopt, [](CVelmora& e) { return std::to_string(e.debugMode); },
       [](CVelmora& e) { e.debugMode = 2; }, After::kAsTheGameHadIt},
      {kDebugLevelField, std::nullopt, [](CVelmora& e) { return std::to_string(e.debugLevel); },
       [](CVelmora& e) { e.debugLevel = 3; }, After::kAsTheGameHadIt},
      flag(kAutoModeStopByClickField, &CVelmora::autoModeStopByClick),
      flag(kAutoModeStopByStopField, &CVelmora::autoModeStopByStop),
      {kAutoModeSyncSoundsField, std::nullopt, [](CVelmora& e) { return Joined(e.autoModeSyncSounds); },
       [](CVelmora& e) { e.autoModeSyncSounds = Many("se"); }, After::kAsTheGameHadIt},
      flag(kSkipUnreadField, &CVelmora::skipUnread),
      {kCurrentMessageLayerField,
       std::nullopt,
       [](CVelmora& e) {
         return e.currentMessageLayerName + "/" + e.variables->GetString("s.current_message_layer");
       },
       [](CVelmora& e) {
         // A name within the bound, but of a layer that no one makes.
         e.currentMessageLayerName = "nowhere";
       },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("chgmsg", "id", kLong)}},
      {kCurrentMessageLayerField, std::nullopt, [](CVelmora& e) { return e.currentMessageLayerName; },
       [](CVelmora& e) {
         // A layer the save makes, with a name past the bound.
         e.currentMessageLayerName = kLong;
         e.saveData->pageBlocks[kLong] = {CScriptBlock("print", "data", "a", 1)};
       },
       After::kAsTheGameHadIt},
      {kMessageLayerStackField,
       std::nullopt,
       [](CVelmora& e) { return Joined(e.messageLayerStack); },
       [](CVelmora& e) {
         e.messageLayerStack = {"nowhere", kLong, ""};
       },
       After::kCut,
       "|||",
       {CScriptBlock("chgmsg", "id", "a")},
       After::kTaken},
      {kDefaultFontField,
       std::nullopt,
       [](CVelmora& e) { return e.defaultFont.face + "/" + e.defaultFont.rubyface; },
       [](CVelmora& e) {
         e.defaultFont.face = kLong;
         e.defaultFont.rubyface = kLong;
       },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("fontdefault", "face", kLong)}},
      tweens(kCharInTweensField, &CVelmora::charInTweens, "in"),
      tweens(kCharOutTweensField, &CVelmora::charOutTweens, "out"),
      tweens(kShowTweensField, &CVelmora::showTweens, "show"),
      tweens(kHideTweensField, &CVelmora::hideTweens, "hide"),
      flag(kHideEnabledField, &CVelmora::hideEnabled),
      paths(kHideLayersField, &CVelmora::hideLayers),
      {kBacklogMessageLayerField,
       std::nullopt,
       [](CVelmora& e) { return e.backlogMessageLayer; },
       [](CVelmora& e) { e.backlogMessageLayer = kLong; },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("backloglayer", "id", kLong)}},
      {kWriteBacklogField,
       std::nullopt,
       [](CVelmora& e) { return Flag(e.writeBacklog); },
       [](CVelmora& e) { e.writeBacklog = false; },
       After::kTaken,
       "",
       {CScriptBlock("writebacklog", "mode", "0")},
       After::kTaken},
      flag(kBacklogIncludeFontField, &CVelmora::backlogIncludeFont),
      flag(kBacklogEnabledField, &CVelmora::backlogEnabled),
      paths(kBacklogHideLayersField, &CVelmora::backlogHideLayers),
      {kBacklogIconsField, std::nullopt, [](CVelmora& e) { return Icons(e.backlogIcons); },
       [](CVelmora& e) {
         e.backlogIcons[""] = CVelmora::CIconInfo(true, kLong);
         e.backlogIcons[kLong] = CVelmora::CIconInfo(true, "icon");
       },
       After::kAsTheGameHadIt},
      {kGlyphsField,
       "",
       [](CVelmora& e) {
         return PerLayer(e.glyphs,
                         [](const CVelmora::CGlyphInfo& glyph) { return glyph.linePath + glyph.pagePath; });
       },
       [](CVelmora& e) {
         e.glyphs[""].linePath = kLong;
         e.glyphs["nowhere"].linePath = "g";
       },
       After::kAsTheGameHadIt,
       "",
       {CScriptBlock("glyph", "layer", kLong)}},
      handler(34, &CVelmora::luaOnEnterFrame),
      handler(38, &CVelmora::luaOnClickWaitIn),
      handler(50, &CVelmora::luaOnClickWaitOut),
      handler(69, &CVelmora::luaOnSave),
      handler(70, &CVelmora::luaOnLoad),
      longHandler(34, &CVelmora::luaOnEnterFrame),
      longHandler(70, &CVelmora::luaOnLoad),
      backlogTweens("backlog_down_in", false, false),
      backlogTweens("backlog_down_out", false, true),
      backlogTweens("backlog_up_in", true, false),
      backlogTweens("backlog_up_out", true, true),
  };
}

class SettingRulesTest : public test::HostileSaveFixture {
 protected:
  void SetUp() override {
    HostileSaveFixture::SetUp();
    game.Write("macro.iet", "*mac\n[var name=t.mac data=game]\n[return]\n");
    game.Write("more.iet", "*more\n[return]\n");
    game.Write("other.iet", "*mac\n[var name=t.mac data=other]\n[return]\n");
    game.Write("menu.iet", "[return]\n");
    // The game's own blocks that a save may queue: its key role, its macro file and its
    // right-click script, set somewhere in the game.
    Start(
        "*wait\n[stop]\n[jump label=wait]\n"
        "*setup\n[keyconfig role=0]\n[macroadd file=more.iet]\n[rclick file=menu.iet]\n[return]\n");
    // The game's Lua handlers.
    ASSERT_FALSE(engine->lua->DoString(
        "game = {}\n"
        "function game.frame(host) end\nfunction game.waitin(host) end\nfunction game.waitout(host) end\n"
        "function game.save(host) end\nfunction game.load(host) end\nfunction game.other(host) end\n"));
    engine->luaOnEnterFrame = "game.frame";
    engine->luaOnClickWaitIn = "game.waitin";
    engine->luaOnClickWaitOut = "game.waitout";
    engine->luaOnSave = "game.save";
    engine->luaOnLoad = "game.load";
    engine->macroFiles.push_back("more.iet");
    WriteAlteredSave(
        "start.dat", [](CVelmora&) {}, Origin::kOwn);
  }

  // The game as it was when the test began.
  void Restart() { EXPECT_EQ(Load("start.dat"), std::vector<std::string>()); }
  // Each load at the player's click, not one of a row that a save from elsewhere began.
  std::vector<std::string> Load(const std::string& name) {
    engine->foreignLoads.EndLoadsInARow();
    return HostileSaveFixture::Load(name);
  }

  std::string Expected(const SettingCase& c, After after, const std::string& before,
                       const std::string& taken) {
    switch (after) {
      case After::kAsTheGameHadIt:
        return before;
      case After::kTaken:
        return taken;
      case After::kCut:
        break;
    }
    return c.cut;
  }
};

TEST_F(SettingRulesTest, ASettingFromElsewhereIsTakenOnlyByItsRule) {
  for (const SettingCase& c : Cases()) {
    SCOPED_TRACE("field " + std::to_string(c.field));
    const std::string before = c.read(*engine);
    std::string taken;
    WriteAlteredSave("h.dat", [&](CVelmora& e) {
      c.hostile(e);
      taken = c.read(e);
    });
    ASSERT_NE(taken, before);
    Load("h.dat");
    RunFrames(1);
    EXPECT_EQ(c.read(*engine), Expected(c, c.after, before, taken));
    EXPECT_EQ(InadmissibleSettings(*engine, true), std::vector<int32_t>());
    EXPECT_EQ(engine->settingMarks.MarkedAny(c.field), TakesSomeOf(c));
    Restart();
    ASSERT_EQ(c.read(*engine), before);
  }
}

TEST_F(SettingRulesTest, ASettingABlockFromElsewhereChangedStaysMarkedThroughThePlayersSave) {
  for (const SettingCase& c : Cases()) {
    if (c.marked.empty()) continue;
    SCOPED_TRACE("field " + std::to_string(c.field) + (c.entry ? " entry " + *c.entry : std::string()));
    const auto marked = [&c](const CVelmora& e) {
      return c.entry ? e.settingMarks.MarkedEntry(c.field, *c.entry) : e.settingMarks.Marked(c.field);
    };
    const std::string before = c.read(*engine);
    WriteAlteredSave("m.dat", [&](CVelmora& e) {
      ASSERT_FALSE(e.Jump("main.iet", "wait"));
      e.SetState(CVelmora::RUNNING);
      for (const CScriptBlock& block : c.marked) e.caret.queue.push_back(block);
    });
    Load("m.dat");
    RunFrames(2);
    const std::string taken = c.read(*engine);
    EXPECT_TRUE(marked(*engine));
    Tag("save", {{"file", "own.dat"}});
    Load("own.dat");
    RunFrames(1);
    EXPECT_TRUE(marked(*engine)) << "the player's own save lost the mark";
    EXPECT_EQ(c.read(*engine), Expected(c, c.afterMarked, before, taken));
    EXPECT_EQ(InadmissibleSettings(*engine, true), std::vector<int32_t>());
    // The game's own block makes the setting the game's again.
    for (CScriptBlock own : c.marked) {
      own.line = 3;
      engine->ProcessTag(own, false);
    }
    EXPECT_FALSE(marked(*engine));
    Restart();
  }
}

// The right-click script's state is data of the calls: leaving the script returns from
// the calls made inside it, never from one of the game's own.
TEST_F(SettingRulesTest, TheRightClickScriptRunsOnlyWithACallToReturnFrom) {
  const struct {
    size_t calls;
    int32_t depth;
    bool inRClick;
    int32_t keptDepth;
  } cases[] = {{0, 5, false, 0}, {2, 9, true, 1}, {2, -3, true, 0}, {3, 1, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.calls) + " calls, depth " + std::to_string(c.depth));
    WriteAlteredSave("h.dat", [&c](CVelmora& e) {
      for (size_t i = 0; i < c.calls; ++i) e.callStack.emplace_back("main.iet", 0);
      e.inRClick = true;
      e.rclickCallDepth = c.depth;
    });
    Load("h.dat");
    EXPECT_EQ(engine->inRClick, c.inRClick);
    EXPECT_EQ(engine->rclickCallDepth, c.keptDepth);
    Restart();
  }
}

// The check from outside walks the game's fields beside a copy's: looping music adds
// the music block to the walk, which the copy walks too.
TEST_F(SettingRulesTest, TheCheckFromOutsideWalksTheMusicBlockOfLoopingMusic) {
  engine->saveData->musicRecorded = true;
  engine->saveData->musicBlock = CScriptBlock("splay", 1, {{"file", "bgm.ogg"}, {"loop", "1"}});
  EXPECT_EQ(InadmissibleSettings(*engine, true), std::vector<int32_t>());
}

}  // namespace
}  // namespace velmora
