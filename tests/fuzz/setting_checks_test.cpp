// The watch's own table of what each setting may become after a load from elsewhere
// finds each setting it refuses, naming it, and nothing in the game as it stands or in
// a setting that stayed as it was before the load.
#include "tests/fuzz/setting_checks.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/backlog/cbacklog.h"
#include "engine/cvelmorakeyconfig.h"
#include "tests/fuzz/slot_save_watch.h"

namespace velmora::fuzz {
namespace {

// The fixed start of every expected finding; each case adds the field number and detail.
const std::string kRefused = "a save from elsewhere left a setting its rule refuses: field ";
// 300 bytes exceeds both 256-byte bounds and the 40 bytes Shown keeps, so it exercises the cut
// form.
const std::string kLong(300, 'p');

// A list of count default records; only its size matters to the checks.
CVelmora::TweenInfos Tweens(size_t count) {
  return CVelmora::TweenInfos(count);
}

// Each case changes one setting past its rule and expects exactly that field's refusal.
TEST(SettingChecksTest, EachSettingTheTableRefusesIsFound) {
  struct Case {
    const char* name;
    std::function<void(CVelmora&)> change;
    std::string found;
  };
  const Case cases[] = {
      {"automatic save mode", [](CVelmora& e) { e.autoSaveMode = 9; },
       kRefused + "5 (the automatic save mode 9)"},
      {"chgmsg's stack too long", [](CVelmora& e) { e.messageLayerStack.assign(300, ""); },
       kRefused + "12 (300 layers)"},
      {"chgmsg's stack of a layer no one made", [](CVelmora& e) { e.messageLayerStack.assign(1, "nowhere"); },
       kRefused + "12 (the layer nowhere)"},
      {"the backlog's layer", [](CVelmora& e) { e.backlogMessageLayer = kLong; },
       kRefused + "62 (the layer " + kLong.substr(0, 40) + "... (300 bytes))"},
      {"tweens of a layer no one made", [](CVelmora& e) { e.charInTweens["nowhere"] = Tweens(1); },
       kRefused + "13 (a setting of the layer nowhere)"},
      {"tweens past their count", [](CVelmora& e) { e.showTweens[""] = Tweens(300); },
       kRefused + "59 (300 tweens of the layer )"},
      {"an icon's path", [](CVelmora& e) { e.autoModeIcons[""] = CVelmora::CIconInfo(true, kLong); },
       kRefused + "19 (the icon " + kLong.substr(0, 40) + "... (300 bytes))"},
      {"a glyph of a layer no one made", [](CVelmora& e) { e.glyphs["nowhere"] = CVelmora::CGlyphInfo(); },
       kRefused + "18 (a setting of the layer nowhere)"},
      {"the backlog's tweens", [](CVelmora& e) { e.backlog->GetTweenList(true, false) = Tweens(300); },
       kRefused + "31 (300 tweens of the backlog's pages)"},
      {"the sounds automatic mode waits for", [](CVelmora& e) { e.autoModeSyncSounds.assign(300, "se"); },
       kRefused + "35 (300 sounds)"},
      {"the layers hidden with the windows", [](CVelmora& e) { e.hideLayers = {kLong}; },
       kRefused + "16 (1 layers)"},
      {"the layers hidden with the backlog",
       [](CVelmora& e) {
         // Distinct names are needed because a set collapses duplicates; each name is short, so
         // only the count of 300 is refused.
         for (int i = 0; i < 300; ++i) e.backlogHideLayers.insert("l" + std::to_string(i));
       },
       kRefused + "37 (300 layers)"},
      {"the default text's face", [](CVelmora& e) { e.defaultFont.rubyface = kLong; },
       kRefused + "63 (a face of 300 bytes)"},
      {"the right-click script", [](CVelmora& e) { e.rclickFile = "main.iet"; },
       kRefused + "51 (the script main.iet)"},
      {"a role left without its key",
       [](CVelmora& e) {
         // The expected finding shows this leaves the first role that had keys without any.
         const CVelmora::CVelmoraKeyConfig none;
         e.keyConfig->TakeRoleKeys(*e.keyConfig->RolesWithKeys().begin(), none);
       },
       kRefused + "65 (the role *"},
  };
  // One watch serves every case; each case runs between BeginInput and EndInput on the engine it
  // sets up.
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch.BeginInput();
    CVelmora& engine = watch.engine();
    // The checks are built fresh per case, so one case's snapshot never carries into the next.
    SettingChecks checks(engine);
    checks.Note(engine);
    // The unchanged game must pass first; otherwise a later refusal could come from the start
    // state rather than the change.
    EXPECT_EQ(checks.Judge(engine), "");
    c.change(engine);
    const Finding found = checks.Judge(engine);
    // A '*' marks where matching stops: only the text before it is compared, since the role number
    // depends on which role RolesWithKeys lists first.
    const size_t star = c.found.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(found, c.found);
    } else {
      EXPECT_EQ(found.substr(0, star), c.found.substr(0, star));
    }
    // What the game held before the load may stay.
    checks.Note(engine);
    // After Note takes the changed value as the before-value, every check passes it, because each
    // one lets a setting keep its noted value.
    EXPECT_EQ(checks.Judge(engine), "");
    watch.EndInput();
  }
}

// The backlog's layer may have any name within the bound: a block of the load may give
// the view's node one with the game's `backloglayer`.
TEST(SettingChecksTest, TheBacklogsLayerMayHaveAnyShortName) {
  SlotSaveWatch watch;
  ASSERT_EQ(watch.startFinding(), "");
  watch.BeginInput();
  CVelmora& engine = watch.engine();
  SettingChecks checks(engine);
  checks.Note(engine);
  // "t" is not a layer of the stage, yet it passes, since the backlog's layer is bounded only by
  // length.
  engine.backlogMessageLayer = "t";
  EXPECT_EQ(checks.Judge(engine), "");
  watch.EndInput();
}

}  // namespace
}  // namespace velmora::fuzz
