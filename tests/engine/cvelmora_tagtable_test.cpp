/*
 * Compares the engine's tagTable, the map from a script tag name to the CVelmora member that
 * handles it, against a list written out here by hand. Each entry of that list groups the names
 * that share one handler. The first test looks up every name, checks its handler and checks the
 * counts, so a name missing from either side or bound to another handler fails. The other tests
 * check that lookup is case-sensitive and what a script tag with no entry logs.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/cvelmora.h"
#include "tests/support/engine_fixture.h"

namespace velmora {
namespace {

using H = CVelmora::TagHandler;

class CVelmoraTagTableTest : public test::EngineFixture {
 protected:
  void SetUp() override { game.Write("main.iet", "[a]\n"); }
};

// One handler and every name the table must bind to it; several names in one entry are aliases of
// one tag.
struct Expected {
  std::vector<std::string> names;
  // A pointer to a CVelmora member function of the TagHandler type. Comparing two of these tells
  // whether a name reaches the expected member.
  H handler;
};

// The table as the engine documents it, written out independently of the engine's.
const std::vector<Expected>& ExpectedTable() {
  // Built once on first use and returned by reference, so every test reads the same vector.
  static const std::vector<Expected> table = {
      {{"\vgoto"}, &CVelmora::TagGoto},
      {{"tag"}, &CVelmora::TagTag},
      {{"stop"}, &CVelmora::TagStop},
      {{"jump"}, &CVelmora::TagJump},
      {{"call"}, &CVelmora::TagCall},
      {{"return"}, &CVelmora::TagReturn},
      {{"exit"}, &CVelmora::TagExit},
      {{"lua"}, &CVelmora::TagLua},
      {{"calllua"}, &CVelmora::TagCallLua},
      {{"callnative"}, &CVelmora::TagCallNative},
      {{"debug"}, &CVelmora::TagDebug},
      {{"debugprint"}, &CVelmora::TagDebugPrint},
      {{"debugreload"}, &CVelmora::TagDebugReload},
      {{"dialog"}, &CVelmora::TagDialog},
      {{"caption"}, &CVelmora::TagCaption},
      {{"statusbar"}, &CVelmora::TagStatusBar},
      {{"direction"}, &CVelmora::TagDirection},
      {{"openbrowser"}, &CVelmora::TagOpenBrowser},
      {{"keyconfig"}, &CVelmora::TagKeyConfig},
      {{"mouse"}, &CVelmora::TagMouse},
      {{"autosave"}, &CVelmora::TagAutoSave},
      {{"rclick"}, &CVelmora::TagRClick},
      {{"save"}, &CVelmora::TagSave},
      {{"load"}, &CVelmora::TagLoad},
      {{"unison"}, &CVelmora::TagUnison},
      {{"reset"}, &CVelmora::TagReset},
      {{"slider"}, &CVelmora::TagSlider},
      {{"uidel"}, &CVelmora::TagUiDel},
      {{"@"}, &CVelmora::TagAt},
      {{"wait"}, &CVelmora::TagWait},
      {{"print"}, &CVelmora::TagPrint},
      {{"rt"}, &CVelmora::TagRt},
      {{"rp"}, &CVelmora::TagRp},
      {{"scein"}, &CVelmora::TagSceIn},
      {{"sceout"}, &CVelmora::TagSceOut},
      {{"fontdefault"}, &CVelmora::TagFontDefault},
      {{"fontinit"}, &CVelmora::TagFontInit},
      {{"font"}, &CVelmora::TagFont},
      {{"/font"}, &CVelmora::TagFontEnd},
      {{"scetween"}, &CVelmora::TagSceTween},
      {{"prohibit"}, &CVelmora::TagProhibit},
      {{"indent"}, &CVelmora::TagIndent},
      {{"ruby"}, &CVelmora::TagRuby},
      {{"/ruby"}, &CVelmora::TagRubyEnd},
      {{"link"}, &CVelmora::TagLink},
      {{"/link"}, &CVelmora::TagLinkEnd},
      {{"linkreset", "linkenable"}, &CVelmora::TagLinkReset},
      {{"linkdisable"}, &CVelmora::TagLinkDisable},
      {{"chgmsg"}, &CVelmora::TagChgMsg},
      {{"/chgmsg"}, &CVelmora::TagChgMsgEnd},
      {{"backloglayer"}, &CVelmora::TagBacklogLayer},
      {{"writebacklog"}, &CVelmora::TagWriteBacklog},
      {{"glyph"}, &CVelmora::TagGlyph},
      {{"ime"}, &CVelmora::TagIme},
      {{"automode"}, &CVelmora::TagAutoMode},
      {{"skip"}, &CVelmora::TagSkip},
      {{"alreadyread"}, &CVelmora::TagAlreadyRead},
      {{"hide"}, &CVelmora::TagHide},
      {{"backlog"}, &CVelmora::TagBacklog},
      {{"exec"}, &CVelmora::TagExec},
      {{"lyc"}, &CVelmora::TagLyc},
      {{"lydel", "animedel"}, &CVelmora::TagLyDel},
      {{"lyprop"}, &CVelmora::TagLyProp},
      {{"lyevent"}, &CVelmora::TagLyEvent},
      {{"lydrag"}, &CVelmora::TagLyDrag},
      {{"lyedit"}, &CVelmora::TagLyEdit},
      {{"lytween"}, &CVelmora::TagLyTween},
      {{"lytweendel"}, &CVelmora::TagLyTweenDel},
      {{"tweenset"}, &CVelmora::TagTweenSet},
      {{"/tweenset"}, &CVelmora::TagTweenSetEnd},
      {{"anime"}, &CVelmora::TagAnime},
      {{"setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout",
        "setonpush", "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout",
        "setoncontrolskipin", "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin",
        "setonbacklogout", "setondirchg", "setonsoundfinish"},
       &CVelmora::TagSetOn},
      {{"delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout",
        "delonpush", "delonautomodein", "delonautomodeout", "deloncommandskipin", "deloncommandskipout",
        "deloncontrolskipin", "deloncontrolskipout", "delonhidein", "delonhideout", "delonbacklogin",
        "delonbacklogout", "delondirchg", "delonsoundfinish"},
       &CVelmora::TagDelOn},
      {{"flip"}, &CVelmora::TagFlip},
      {{"trans"}, &CVelmora::TagTrans},
      {{"takess"}, &CVelmora::TagTakeSs},
      {{"savess"}, &CVelmora::TagSaveSs},
      {{"splay", "sfadein"}, &CVelmora::TagSPlay},
      {{"sfadeout", "sstop"}, &CVelmora::TagSFadeOut},
      {{"sxfade"}, &CVelmora::TagSXFade},
      {{"sfade"}, &CVelmora::TagSFade},
      {{"seplay", "sefadein"}, &CVelmora::TagSePlay},
      {{"sefadeout", "sestop"}, &CVelmora::TagSeFadeOut},
      {{"sefade"}, &CVelmora::TagSeFade},
      {{"voice"}, &CVelmora::TagVoice},
      {{"/voice"}, &CVelmora::TagVoiceEnd},
      {{"video"}, &CVelmora::TagVideo},
      {{"vibrate"}, &CVelmora::TagVibrate},
      {{"var"}, &CVelmora::TagVar},
      {{"if", "elseif", "loop"}, &CVelmora::TagIf},
      {{"file"}, &CVelmora::TagFile},
      {{"httpget", "httppost"}, &CVelmora::TagHttpRequest},
      {{"macroadd"}, &CVelmora::TagMacroAdd},
      {{"macrodel"}, &CVelmora::TagMacroDel},
  };
  return table;
}

TEST_F(CVelmoraTagTableTest, EveryNameReachesItsHandler) {
  ASSERT_FALSE(Start());
  // Counts every name visited, so the total can be checked against the engine table's size
  // afterwards.
  size_t names = 0;
  for (const Expected& entry : ExpectedTable()) {
    for (const std::string& name : entry.names) {
      // Adds the name to any failure inside the loop, since the loop gives no other hint about
      // which name failed.
      SCOPED_TRACE(name);
      ++names;
      auto found = engine->tagTable.find(name);
      // ASSERT stops the test at the first missing name, before found is dereferenced below.
      ASSERT_NE(found, engine->tagTable.end());
      EXPECT_TRUE(found->second == entry.handler);
    }
  }
  // The 94 entries hold 84 single names plus 55 names in the ten entries with aliases: 19 setOn,
  // 19 delOn, three for if, and two each for the other seven. That makes 139 in all. With every
  // one found and the engine table also holding 139, the engine has no name beyond the list.
  EXPECT_EQ(names, 139u);
  EXPECT_EQ(ExpectedTable().size(), 94u);
  EXPECT_EQ(engine->tagTable.size(), 139u);
}

TEST_F(CVelmoraTagTableTest, NamesAreCaseSensitive) {
  ASSERT_FALSE(Start());
  // The capitalised form of a listed tag is absent, so a script must match the case exactly.
  EXPECT_EQ(engine->tagTable.count("Print"), 0u);
  EXPECT_EQ(engine->tagTable.count("goto"), 0u);  // only the compiler's "\vgoto"
}

TEST_F(CVelmoraTagTableTest, AnUnknownNameLogsTheMessageForTagsWithoutHandler) {
  game.Write("main.iet", "[Print]\n");
  ASSERT_FALSE(Start());
  // The block runs, and logs, only once a frame runs.
  RunFrames(1);
  // The block is echoed first, then the unknown-tag message with the tag name in brackets; both
  // are prefixed with file and line.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "main.iet(1): Print",
                       "main.iet(1): [Print] 未知のタグ、または未定義のマクロです。",
                   }));
}

}  // namespace
}  // namespace velmora
