// The game state of slot saves on the real engine: written by the save tag, read back by
// the load tag, with the screen, the text and the records rebuilt by the replay.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classes/graphics/csurface.h"
#include "classes/serialize/cserializer.h"
#include "engine/cvelmora.h"
#include "engine/cvelmorakeyconfig.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/gamestatefields.h"
#include "tests/engine/tags/text_fixture.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/picture_compare.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// The four bytes that follow the four-letter magic in a slot file's header; WriteSlot and the
// header test put them after "BOW" and a kind letter, so "BOWS" plus these bytes is the 8-byte
// header the autosave test expects.
const std::string kVersionBytes("\xE8\x03\x00\x00", 4);

class GameStateTest : public test::TextEngineTest {
 protected:
  // Both paths point at the game folder, so a save tag writes its file beside the scripts and
  // game.Read or game.Write can reach it directly, as the autosave and header tests rely on.
  void SetUp() override {
    TextEngineTest::SetUp();
    Set("SaveDataPath", game.Game());
    Set("GameDataPath", game.Game());
  }

  // The screen's top-left 64 x 48 pixels after drawing a frame, as the renderer hands
  // it over.
  void Screen(CSurface& picture) {
    // Drawing first makes the capture show the current state rather than the last frame drawn.
    engine->Draw();
    CSurface screen;
    CaptureScreen(screen);
    // Init returns false on success; each row holds 4 bytes per pixel, which the copy below relies
    // on.
    ASSERT_FALSE(picture.Init(64, 48, ISurface::PIXEL_X8R8G8B8, 0));
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        // The top byte is forced to 0xFF so two captures compare on colour alone, whatever alpha
        // the renderer leaves in the capture.
        const uint32_t pixel = static_cast<uint32_t>(screen.GetPixel(CPoint(x, y))) | 0xFF000000u;
        std::memcpy(picture.GetRow(y) + x * 4, &pixel, 4);
      }
    }
  }
  // The same renderer drew both screens: they match exactly.
  void ExpectSameScreen(CSurface& expected) {
    CSurface actual;
    Screen(actual);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised test names contain '/', for example a suite "Renderers/GameStateScreens" and a
    // test "X/0"; each one becomes '.' before the name is handed to ComparePictures.
    for (char& c : name)
      if (c == '/') c = '.';
    // A tolerance of 0 means a single differing pixel fails the comparison.
    EXPECT_EQ(test::ComparePictures(name, expected, actual, 0).pixelsOverTolerance, 0);
  }

  // The game-state archive of the engine as it is now.
  std::string StateBytes(bool withBacklog) {
    // WriteState fills the serializer; the bytes are copied into a string so they outlive it, and
    // withBacklog decides whether field 31 is written.
    CSerializer state;
    engine->saveData->WriteState(state, withBacklog);
    const CBinaryStream::CMemoryInfo* data = state.GetData();
    return std::string(reinterpret_cast<const char*>(data->data), data->size);
  }
  // Whether the archive has the field.
  static bool HasField(const std::string& archive, int32_t id) {
    // Assumes the archive starts with a 32-bit count followed by 8-byte index entries whose first
    // 4 bytes are the field id: with a count of 2, ids are read at offsets 4 and 12.
    uint32_t count = 0;
    std::memcpy(&count, archive.data(), 4);
    for (uint32_t i = 0; i < count; ++i) {
      int32_t entry = 0;
      std::memcpy(&entry, archive.data() + 4 + i * 8, 4);
      if (entry == id) return true;
    }
    return false;
  }
  void WriteSlot(const std::string& name, const std::string& archive, const std::string& kind = "S") {
    // With the default kind "S" the header is "BOWS" plus the version bytes, the same form the
    // engine writes, followed by the raw state archive.
    game.Write(name, "BOW" + kind + kVersionBytes + archive);
  }
  Lines LoadLog(const std::string& file) {
    // Draining the log first means the returned lines start with the load.
    Log();
    Tag("load", {{"file", file}});
    return Log();
  }
};

// A scene of everything the replay rebuilds, saved at its end.
const std::string kScene =
    test::kBlackScreen +
    "[lyc id=a width=8 height=6 color=FF0000][lyprop id=a left=4 top=30]\n"
    "[lyc id=b width=4 height=4 color=00FF00][lytween id=b param=left from=0 to=40 time=100]\n"
    "[lyedit id=a mode=negate]\n"
    "[lyevent id=a type=click mode=init label=clicked]\n"
    "[chgmsg id=second layered=1][print data=" +
    test::kKa +
    "][/chgmsg]\n"
    "[ruby text=" +
    test::kKi + "][print data=" + test::kA + test::kI + "][/ruby][font color=00FF00][print data=" + test::kU +
    "][/font]\n"
    "[flip][wait time=200]\n"
    "[var name=plain data=kept][var name=g.wide data=1]\n"
    "[save file=slot.dat]\n"
    "[debugprint data=after_save]\n"
    "[stop]\n"
    "*clicked\n[debugprint data=clicked]\n[stop]\n";

// Every TEST_P below runs once per renderer, and RendererName gives each instance its name.
class GameStateScreens : public test::OnBothRenderers<GameStateTest> {};
INSTANTIATE_TEST_SUITE_P(Renderers, GameStateScreens, test::BothRenderers(), test::RendererName);

TEST_P(GameStateScreens, ALoadRebuildsTheScreenTheTextTheVariablesAndTheBindingsAndGoesOnAfterTheSave) {
  Run(kScene);
  RunFrames(20);
  ASSERT_EQ(engine->GetStatus(), CVelmora::STOP);
  ASSERT_TRUE(std::filesystem::exists(game.path() / "slot.dat"));
  EXPECT_EQ(LogWith("debugprint after"), (Lines{"main.iet(12): debugprint after_save"}));
  CSurface before;
  Screen(before);
  // The comparison after the load means something only with the scene on the screen.
  EXPECT_EQ(before.GetPixel(CPoint(6, 32)) & 0xFFFFFF, 0xFF0000);
  // Records and page blocks are copied now because the changes below alter them before the load.
  const auto records = engine->saveData->layerRecords;
  const auto pages = engine->saveData->pageBlocks;

  // Everything changes...
  Tag("lydel", {{"id", "a"}});
  Tag("rp");
  Tag("var", {{"name", "plain"}, {"data", "changed"}});
  Tag("chgmsg", {{"id", "third"}});
  RunFrames(2);

  // ...and comes back.
  Tag("load", {{"file", "slot.dat"}, {"type", "0"}});
  RunFrames(3);
  EXPECT_EQ(LogWith("debugprint after"), (Lines{"main.iet(12): debugprint after_save"}));
  EXPECT_EQ(engine->GetStatus(), CVelmora::STOP);
  EXPECT_EQ(engine->variables->GetString("plain"), "kept");
  EXPECT_EQ(engine->variables->GetInt("g.wide"), 1);
  // The layer "second" was closed with [/chgmsg] before the save, so the save's current layer is
  // the unnamed one, not "third" chosen just before the load.
  EXPECT_EQ(engine->currentMessageLayerName, "");
  EXPECT_EQ(engine->variables->GetString("s.current_message_layer"), "");
  // Replaying the saved records must recreate them exactly, even though "a" was deleted and the
  // page cleared in between.
  EXPECT_EQ(engine->saveData->layerRecords, records);
  EXPECT_EQ(engine->saveData->pageBlocks, pages);
  EXPECT_TRUE(engine->stage->messageLayers.at("second").inTree);
  ExpectSameScreen(before);
  // The binding came back with its layer.
  std::shared_ptr<CLayerSet> a = engine->stage->root->Find("a");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->GetEventHandler(ILayer::EVENT_CLICK));
  a->GetEventHandler(ILayer::EVENT_CLICK)();
  RunFrames(1);
  EXPECT_EQ(LogWith("debugprint clicked"), (Lines{"main.iet(15): debugprint clicked"}));
}

TEST_F(GameStateTest, EveryFieldComesBackAsWritten) {
  Run("[stop]\n");
  CVelmora& e = *engine;
  e.autoModeAllowed = true;
  e.autoModeIcons["m"] = CVelmora::CIconInfo(true, "icon");
  e.skipAllowed = false;
  e.keyConfig->Clear(0);
  e.keyConfig->Add(0, 77);
  e.macroFiles = {"macro.iet", "more.iet"};
  e.trackAlreadyRead = false;
  // Each field gets a value different from a fresh engine, so a field that did not come back would
  // change the bytes compared below.
  e.caret.queue.emplace_back("print", "data", "q", 0);
  e.callStack.emplace_back("main.iet", 0);
  e.rclickEnabled = true;
  e.rclickFile = "menu.iet";
  e.inRClick = true;
  e.rclickCallDepth = 1;
  e.autoSaveMode = 1;
  e.debugLevel = 2;
  e.autoModeStopByClick = false;
  e.autoModeStopByStop = false;
  e.autoModeSyncSounds = {"x", "y"};
  e.skipUnread = true;
  e.messageLayerStack = {"one", "two"};
  e.defaultFont.size = 30;
  CTextLayer::CTweenInfo tween;
  tween.duration = 123;
  // The same tween goes into all four tween lists, keyed by the same layer name.
  for (auto* list : {&e.charInTweens, &e.charOutTweens, &e.showTweens, &e.hideTweens}) (*list)["m"] = {tween};
  e.hideEnabled = true;
  e.hideLayers = {"h"};
  e.backlogMessageLayer = "log";
  e.writeBacklog = false;
  e.backlogIncludeFont = false;
  e.backlogEnabled = true;
  e.backlogHideLayers = {"bh"};
  e.backlogIcons["m"] = CVelmora::CIconInfo(true, "b");
  e.glyphs["m"].lineEnabled = true;
  e.pushHandlers[13] = CScriptBlock("jump", "label", "x", 2);
  // Each event block gets its own label, so two blocks that came back swapped would not match.
  for (size_t i = 0; i < e.eventBlocks.size(); ++i)
    e.eventBlocks[i] = CScriptBlock("jump", "label", "e" + std::to_string(i), 3);
  e.luaOnEnterFrame = "a";
  e.luaOnClickWaitIn = "b";
  e.luaOnClickWaitOut = "c";
  e.luaOnSave = "d";
  e.luaOnLoad = "e";
  CSaveData& r = *e.saveData;
  r.pageStartSettings["m"] = CScriptBlock("indent", "data", "1", 4);
  r.pendingSettings["m"] = CScriptBlock("prohibit", "data", "x", 5);
  r.soundEffectBlocks["fx"] = CScriptBlock();
  r.musicRecorded = true;
  r.musicBlock = CScriptBlock("splay", "file", "none.ogg", 6);

  const std::string archive = StateBytes(true);
  // Read into a state of its own and compare field by field through one walk.
  CSerializer reader;
  reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
  CGameState read;
  // One walk over the fields reads each id into a fresh state; writing that state and the engine
  // through the same walk and comparing the bytes checks every visited field at once.
  VisitGameStateFields(read, read, [&reader](int32_t id, auto& value) { reader.Read(value, id); });
  EXPECT_FALSE(reader.IsDamaged());
  CSerializer again;
  VisitGameStateFields(read, read, [&again](int32_t id, const auto& value) { again.Write(value, id); });
  CSerializer original;
  VisitGameStateFields(e, r, [&original](int32_t id, const auto& value) { original.Write(value, id); });
  const CBinaryStream::CMemoryInfo* first = original.GetData();
  const CBinaryStream::CMemoryInfo* second = again.GetData();
  ASSERT_EQ(first->size, second->size);
  EXPECT_EQ(std::memcmp(first->data, second->data, first->size), 0);
  // The key config is compared through its keys, and a few fields are compared directly as well as
  // through the bytes.
  EXPECT_EQ(read.keyConfig->GetKeys(), e.keyConfig->GetKeys());
  EXPECT_EQ(read.eventBlocks[CVelmora::EVENT_DIRCHG], e.eventBlocks[CVelmora::EVENT_DIRCHG]);
  EXPECT_EQ(read.callStack.size(), 1u);
  EXPECT_EQ(read.musicBlock, r.musicBlock);
}

TEST_F(GameStateTest, FieldsThatDependOnTheSaveAreWrittenOnlyThen) {
  Run("[chgmsg id=hung layered=1][/chgmsg][stop]\n");
  std::string archive = StateBytes(false);
  // Field 29 appears only once music is recorded, and field 31 only when the backlog is asked for;
  // both are absent here.
  EXPECT_FALSE(HasField(archive, 29));  // no music
  EXPECT_FALSE(HasField(archive, 31));  // no backlog
  // Fields 30 and 64 appear even in this save with neither music nor backlog.
  EXPECT_TRUE(HasField(archive, 30));
  EXPECT_TRUE(HasField(archive, 64));
  engine->saveData->musicRecorded = true;
  archive = StateBytes(true);
  EXPECT_TRUE(HasField(archive, 29));
  EXPECT_TRUE(HasField(archive, 31));
}

TEST_F(GameStateTest, ASaveWithoutMusicStopsTheMusicThatPlaysAndAMusicSaveStartsItAgain) {
  game.Write("loop.wav", test::Wave(1, 22050, 16, test::Pcm16(test::Sine(22050, 1, 22050, 440.0))));
  Run("[stop]\n");
  // quiet.dat is saved before anything plays, loud.dat after the music and a looping effect start.
  Tag("save", {{"file", "quiet.dat"}});
  Tag("splay", {{"file", "loop.wav"}, {"loop", "1"}});
  Tag("seplay", {{"id", "fx"}, {"file", "loop.wav"}, {"loop", "1"}});
  Tag("save", {{"file", "loud.dat"}});
  ASSERT_NE(engine->bgmHandle, 0u);
  Tag("load", {{"file", "quiet.dat"}});
  // Loading a save without music leaves the music handle in state zero and drops every effect
  // handle.
  EXPECT_EQ(engine->bgm->GetState(engine->bgmHandle), 0);
  EXPECT_TRUE(engine->seHandles.empty());
  EXPECT_FALSE(engine->saveData->musicRecorded);
  Tag("load", {{"file", "loud.dat"}});
  // The music save starts both the music and the effect "fx" again.
  EXPECT_NE(engine->bgm->GetState(engine->bgmHandle), 0);
  ASSERT_EQ(engine->seHandles.count("fx"), 1u);
  EXPECT_NE(engine->se->GetState(engine->seHandles["fx"]), 0);
  EXPECT_TRUE(engine->saveData->musicRecorded);
}

// Nothing stands below a picture, but a tag that could not make its layer there still
// left its record: deleting the picture deletes that record too.
TEST_F(GameStateTest, ALayerRecordedBelowADeletedPictureDoesNotComeBackWithALoad) {
  test::PngPicture frame;
  frame.width = 2;
  frame.height = 2;
  frame.colourType = 2;
  // Colour type 2 has three bytes per pixel, so 2 rows of 2 pixels take 12 bytes, each set to
  // 0x80.
  frame.rows.assign(12, 0x80);
  const test::Bytes png = test::WritePng(frame);
  game.Write("frame.png", std::string(png.begin(), png.end()));
  // Both pictures are made under pic, then pic is deleted before the save.
  Run("[lyc id=pic width=4 height=4 color=FF0000]\n"
      "[anime mode=init id=pic.child file=frame.png][anime mode=init id=pic.child.more file=frame.png]\n"
      "[lyc id=kept width=4 height=4 color=FF00]\n"
      "[lydel id=pic]\n"
      "[save file=slot.dat]\n"
      "[stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::STOP);
  // Deleting pic also removed its children's records, so the save has nothing under it to replay.
  EXPECT_EQ(engine->saveData->layerRecords.count("pic.child"), 0u);
  EXPECT_EQ(engine->saveData->layerRecords.count("pic.child.more"), 0u);

  Tag("load", {{"file", "slot.dat"}, {"type", "0"}});
  RunFrames(3);
  // Only the unrelated layer "kept" comes back.
  EXPECT_EQ(engine->stage->root->Find("pic"), nullptr);
  EXPECT_EQ(engine->stage->root->Find("pic.child"), nullptr);
  EXPECT_NE(engine->stage->root->Find("kept"), nullptr);
}

TEST_F(GameStateTest, APageLeftWithSceoutComesBackWithItsHideTweensDone) {
  Run("[scetween mode=init type=hide][scetween mode=add type=hide param=alpha diff=-255 time=1000]\n"
      "[scetween mode=init type=show][scetween mode=add type=show param=alpha diff=255 time=1000]\n"
      "[print data=" +
      test::kA + "][sceout][stop]\n");
  // The 80 frames let the sceout hide tweens run before the save.
  RunFrames(80);
  Tag("save", {{"file", "out.dat"}});
  Tag("load", {{"file", "out.dat"}});
  // The page saved after sceout comes back with its character tweens already finished.
  EXPECT_TRUE(engine->stage->currentMessageLayer->IsCharTweensFinished());

  // Without a marker the page arrives with its show tweens.
  Tag("rp");
  // After rp and a new print there is no sceout marker, so the load replays the page with its show
  // tweens still running.
  Tag("print", {{"data", test::kI}});
  Tag("save", {{"file", "in.dat"}});
  Tag("load", {{"file", "in.dat"}});
  EXPECT_FALSE(engine->stage->currentMessageLayer->IsCharTweensFinished());
}

TEST_F(GameStateTest, TheCurrentMessageLayerIsTheOneOfTheSaveAfterOtherPagesWereReplayed) {
  // Page zz is filled and closed, then b is left current when the script stops.
  Run("[chgmsg id=zz][print data=" + test::kA + "][/chgmsg][chgmsg id=b][print data=" + test::kI +
      "][stop]\n");
  Tag("save", {{"file", "s.dat"}});
  // Switching to zz after the save checks that the load's replay of zz does not leave zz current.
  Tag("chgmsg", {{"id", "zz"}});
  Tag("load", {{"file", "s.dat"}});
  EXPECT_EQ(engine->currentMessageLayerName, "b");
  EXPECT_EQ(engine->stage->currentMessageLayer, engine->stage->messageLayers.at("b").layer);
  EXPECT_EQ(engine->variables->GetString("s.current_message_layer"), "b");
}

TEST_F(GameStateTest, TheAutomaticSaveOfAClickWaitHasNoBacklogAndLoadsWithAnEmptyOne) {
  // The click wait at [@] triggers the automatic save; the [rp] before it left one backlog page.
  Run("[autosave allow=2][print data=" + test::kA + "][rp][print data=" + test::kI + "][@][stop]\n");
  ASSERT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
  ASSERT_EQ(engine->backlog->GetPages().size(), 1u);
  // The automatic save reaches the disk beside the game.
  CSaveFileQueue::WaitForAll();
  const std::string file = game.Read("autosave.dat");
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 8), "BOWS" + kVersionBytes);
  // The state after the 8-byte header has no field 31, so no backlog was saved.
  EXPECT_FALSE(HasField(file.substr(8), 31));
  Log();
  Tag("load", {{"file", "autosave.dat"}});
  // Loading it empties the backlog and returns to the click wait.
  EXPECT_TRUE(engine->backlog->GetPages().empty());
  EXPECT_EQ(engine->GetStatus(), CVelmora::CLICK_WAIT);
}

TEST_F(GameStateTest, LoadingRunsTheOnLoadHookOfTheSaveForBothGlobalFilesAndThenTheSave) {
  Run("[stop]\n");
  // The hook appends each file name it is given and stores the list in t.log.
  ASSERT_FALSE(
      engine->lua->DoString("function seen(host, args) seenFiles = (seenFiles or '') .. args.file .. ';' "
                            "host:tag{'var', name='t.log', data=seenFiles} end"));
  engine->luaOnLoad = "seen";
  Tag("save", {{"file", "hook.dat"}});
  // The hook is cleared after the save, so the calls seen during the load come from the hook
  // stored in the save.
  engine->luaOnLoad.clear();
  Tag("load", {{"file", "hook.dat"}});
  // The load calls the hook for saveg.dat, then system.dat, then the slot itself.
  EXPECT_EQ(engine->variables->GetString("t.log"), "saveg.dat;system.dat;hook.dat;");
}

TEST_F(GameStateTest, AFrameWhoseBlockMovedIsRepairedAndOneThatChangedIsLogged) {
  game.Write("sub.iet", "*go\n[stop]\n[return]\n");
  Run("[call file=sub.iet label=go]\n[debugprint data=back]\n[stop]\n");
  ASSERT_EQ(engine->callStack.size(), 1u);
  Tag("save", {{"file", "call.dat"}});
  // A second tag on an earlier line moves the return block without changing its line.
  game.Write("main.iet", test::kPageSetup +
                             "[call file=sub.iet label=go][var name=x data=1]\n"
                             "[debugprint data=back]\n[stop]\n");
  engine->scripts.clear();
  Log();
  Tag("load", {{"file", "call.dat"}});
  // Indented by the call's depth.
  EXPECT_EQ(LogWith("自己修復"), (Lines{"  ロードデータを自己修復しました file:main.iet index:3->4"}));
  EXPECT_EQ(engine->callStack.back().index, 4);

  // The blank line before the call changes its line, so the repair fails and the index stays at 3.
  game.Write("main.iet",
             test::kPageSetup + "\n[call file=sub.iet label=go]\n[debugprint data=back]\n[stop]\n");
  engine->scripts.clear();
  Tag("load", {{"file", "call.dat"}});
  EXPECT_EQ(LogWith("自己修復"), (Lines{"  ロードデータの自己修復に失敗しました file:main.iet index:3"}));
  EXPECT_EQ(engine->callStack.back().index, 3);
}

TEST_F(GameStateTest, TheHeaderDecidesWhatIsRead) {
  Run("[stop]\n");
  engine->variables->SetString("plain", "saved");
  const std::string archive = StateBytes(true);
  engine->variables->SetString("plain", "now");
  struct Case {
    const char* description;
    std::string bytes;
    bool refused;
  };
  const std::string payload = archive;
  // A 7-byte file is shorter than the header; the magic and the versions 999 and 1100 are refused,
  // while another kind letter is not refused; in none of these cases is "plain" replaced.
  const Case cases[] = {
      {"seven bytes", ("BOWS" + kVersionBytes).substr(0, 7), true},
      {"another magic", "BOXS" + kVersionBytes + payload, true},
      {"version 999", "BOWS" + test::LittleEndian32(999) + payload, true},
      {"version 1100", "BOWS" + test::LittleEndian32(1100) + payload, true},
      {"another kind", "BOWQ" + kVersionBytes + payload, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    game.Write("h.dat", c.bytes);
    EXPECT_EQ(engine->saveData->ReadSaveFile("h.dat"), c.refused);
    EXPECT_EQ(engine->variables->GetString("plain"), "now");
  }
  // A header with version 1099 is read, and the saved value of "plain" comes back.
  game.Write("h.dat", "BOWS" + test::LittleEndian32(1099) + payload);
  EXPECT_FALSE(engine->saveData->ReadSaveFile("h.dat"));
  EXPECT_EQ(engine->variables->GetString("plain"), "saved");
}

TEST_F(GameStateTest, ASlotJustSavedHasADateAndOneNeverSavedHasNone) {
  Run("[stop]\n");
  Tag("save", {{"file", "dated\\slot.dat"}});
  Tag("var",
      {{"name", "when"}, {"system", "file_update_time"}, {"file", "dated\\slot.dat"}, {"format", "yyyy-MM"}});
  const std::string when = engine->variables->GetString("when");
  // The format yyyy-MM gives 7 characters with the dash at index 4.
  ASSERT_EQ(when.size(), 7u) << when;
  EXPECT_EQ(when[4], '-');
  // For a file never saved, the noexist value is returned instead of a date.
  Tag("var", {{"name", "when"}, {"system", "file_update_time"}, {"file", "never.dat"}, {"noexist", "none"}});
  EXPECT_EQ(engine->variables->GetString("when"), "none");
}

}  // namespace
}  // namespace velmora
