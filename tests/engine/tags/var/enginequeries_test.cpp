// The var tag's queries of the engine's state, on a real engine object: the clock,
// the screen, layers, sounds, files (loose, in the save folder and inside an archive)
// and fonts.
#include "engine/tags/var/enginequeries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cpackfile.h"
#include "classes/graphics/csurface.h"
#include "classes/layer/clayer.h"
#include "engine/cvelmora.h"
#include "engine/tags/var/cvarcontext.h"
#include "platform/fonts/font_list.h"
#include "platform/localtime/local_time.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pack_writer.h"
#include "tests/support/scoped_env.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// SetUp gives every test a started engine on a game whose main.iet holds one label, with file
// caches cleared on both sides of the test. TearDown puts the pack name back because it is static
// and the file tests point it at a full path, which would otherwise carry into the next test.
class EngineQueriesTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    // Caches are cleared before anything is written so that no entry left by an earlier test
    // answers a file query here.
    ClearFileCaches();
    game.Write("main.iet", "[a]\n");
    // Start must report success (false) before any tag runs; ASSERT stops the test otherwise.
    ASSERT_FALSE(Start());
    engine->debugLevel = 3;
    // Log() drains start-up output, so a later Log() holds only what the test's own tags wrote.
    Log();
  }
  void TearDown() override {
    CPackFile::s_defaultPackName = "root.pfs";
    ClearFileCaches();
  }

  // Runs one var tag with these parameters through ProcessTag, as a script would; results land in
  // engine->variables and are read back through Int, Text and Has.
  void Var(const CScriptBlock::Params& params) {
    CScriptBlock block("var", 2);
    block.params = params;
    engine->ProcessTag(block, false);
  }
  int32_t Int(const std::string& name) { return engine->variables->GetInt(name); }
  std::string Text(const std::string& name) { return engine->variables->GetString(name); }
  // Has tells a value that was never stored apart from a stored zero or empty text, which Int and
  // Text cannot.
  bool Has(const std::string& name) { return engine->variables->Find(name) != nullptr; }
  // Wraps a bare CLayer in a CVelmoraLayer, inserts it at the dotted path under the stage root and
  // flips the root before any query; the inner layer is returned so the test can set its
  // properties.
  std::shared_ptr<CLayer> AddLayer(const std::string& path) {
    auto layer = std::make_shared<CLayer>(nullptr);
    engine->stage->root->Insert(
        path, std::make_shared<CVelmoraLayer>(engine->stage->surfaceManager, std::shared_ptr<ILayer>(layer)));
    engine->stage->root->Flip();
    return layer;
  }

  // Pins TZ to UTC for the fixture's life, so date and file-time fields are read in UTC; for
  // example 1709370303 reads as 09:05:03.
  test::ScopedEnv zone_{"TZ", "UTC0"};
};

// The fake calendar fixes the clock; date stores six fields under the given name, each as a number
// rather than text.
TEST_F(EngineQueriesTest, DateStoresSixNumbers) {
  platform::ScopedFakeCalendar calendar(1709370303);  // 2024-03-02 09:05:03 UTC
  Var({{"name", "d"}, {"system", "date"}});
  EXPECT_EQ(Int("d.year"), 2024);
  EXPECT_EQ(Int("d.month"), 3);
  EXPECT_EQ(Int("d.day"), 2);
  EXPECT_EQ(Int("d.hour"), 9);
  EXPECT_EQ(Int("d.minute"), 5);
  EXPECT_EQ(Int("d.second"), 3);
  EXPECT_FALSE(engine->variables->Find("d.month")->IsString());
}

// unixtime stores the seconds in an int32_t: up to 2147483647 the value is kept, 2147483648 no
// longer fits and gives -1 instead of a wrapped negative, and 0 stays 0.
TEST_F(EngineQueriesTest, UnixTimeIsMinusOneOnceItNoLongerFits) {
  const struct {
    int64_t now;
    int32_t expected;
  } cases[] = {{1709370303, 1709370303}, {2147483647, 2147483647}, {2147483648LL, -1}, {0, 0}};
  for (const auto& c : cases) {
    platform::ScopedFakeCalendar calendar(c.now);
    Var({{"name", "t"}, {"system", "unixtime"}});
    EXPECT_EQ(Int("t"), c.expected) << c.now;
  }
}

// On this engine os reads "windows", the screen is 800x600 and windowed; the message layer's size
// is only checked to be stored.
TEST_F(EngineQueriesTest, PlatformAndScreen) {
  Var({{"name", "os"}, {"system", "os"}});
  Var({{"name", "w"}, {"system", "screen_width"}});
  Var({{"name", "h"}, {"system", "screen_height"}});
  Var({{"name", "f"}, {"system", "fullscreen"}});
  Var({{"name", "mw"}, {"system", "get_message_layer_width"}});
  Var({{"name", "mh"}, {"system", "get_message_layer_height"}});
  EXPECT_EQ(Text("os"), "windows");
  EXPECT_EQ(Int("w"), 800);
  EXPECT_EQ(Int("h"), 600);
  EXPECT_EQ(Int("f"), 0);
  EXPECT_TRUE(Has("mw"));
  EXPECT_TRUE(Has("mh"));
}

// Scales are set in units of 65536 and read back as percentages: -32768 gives -50 and 131072 gives
// 200. A hidden layer reads 0.
TEST_F(EngineQueriesTest, LayerInfoOfOneNode) {
  auto layer = AddLayer("bg");
  auto picture = std::make_shared<CSurface>();
  ASSERT_FALSE(picture->Init(640, 480, ISurface::PIXEL_A8R8G8B8, 0));
  layer->SetSurface(picture);
  layer->SetX(-12);
  layer->SetY(34);
  layer->SetAlpha(128);
  layer->SetXScale(-32768);
  layer->SetYScale(131072);
  layer->SetRotate(90);
  layer->SetBlendMode(4);
  layer->SetVisible(false);
  Var({{"name", "i"}, {"system", "get_layer_info"}, {"id", "bg"}});
  const std::pair<const char*, int32_t> expected[] = {
      {"i.left", -12},   {"i.top", 34},     {"i.width", 640}, {"i.height", 480},  {"i.alpha", 128},
      {"i.xscale", -50}, {"i.yscale", 200}, {"i.rotate", 90}, {"i.layermode", 4}, {"i.visible", 0}};
  for (const auto& [name, value] : expected) EXPECT_EQ(Int(name), value) << name;

  engine->variables->SetInt("j.left", 7);
  // An unknown id stores nothing: the earlier j.left keeps its 7 and no j.top appears.
  Var({{"name", "j"}, {"system", "get_layer_info"}, {"id", "nothing"}});
  EXPECT_EQ(Int("j.left"), 7);
  EXPECT_FALSE(Has("j.top"));
}

// Without an id, every node is listed, including the parent "ui" inserted directly, so size is 3.
// The map style keys records by layer path (m.ui.button.*). The list style numbers them 0 to
// size-1 in an order the test does not fix, hence the sort.
TEST_F(EngineQueriesTest, LayerInfoOfTheWholeTree) {
  engine->stage->root->Insert("ui", std::make_shared<CVelmoraLayer>(engine->stage->surfaceManager));
  engine->stage->root->Flip();
  AddLayer("bg")->SetX(5);
  AddLayer("ui.button")->SetAlpha(10);

  Var({{"name", "m"}, {"system", "get_layer_info"}, {"style", "map"}});
  EXPECT_EQ(Int("m.size"), 3);
  EXPECT_EQ(Text("m.bg.id"), "bg");
  EXPECT_EQ(Int("m.bg.left"), 5);
  EXPECT_EQ(Text("m.ui.id"), "ui");
  EXPECT_EQ(Int("m.ui.visible"), 1);
  EXPECT_EQ(Text("m.ui.button.id"), "ui.button");
  EXPECT_EQ(Int("m.ui.button.alpha"), 10);

  Var({{"name", "a"}, {"system", "get_layer_info"}, {"style", "list"}});
  EXPECT_EQ(Int("a.size"), 3);
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(Text("a." + std::to_string(i) + ".id"));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Lines{"bg", "ui", "ui.button"}));
  EXPECT_FALSE(Has("a.3.id"));
}

// A record of every layer is gathered on the block's meter before any is stored: past
// the bound it stores nothing.
TEST_F(EngineQueriesTest, LayerInfoOfTheWholeTreeStoresAllOrNothing) {
  // Twenty layers' records pass a bound of 1024, so nothing is stored; once the scope has ended,
  // the same block run with no meter stores all twenty.
  for (int i = 0; i < 20; ++i) AddLayer("l" + std::to_string(i));
  EvaluationWork work(1024);
  {
    // The scope attaches the meter to the variables only for the block run inside it.
    CCompute::WorkScope scope(*engine->variables, work);
    Var({{"name", "m"}, {"system", "get_layer_info"}});
  }
  EXPECT_TRUE(work.OverBound());
  EXPECT_FALSE(Has("m.size"));
  EXPECT_FALSE(Has("m.0.id"));
  Var({{"name", "m"}, {"system", "get_layer_info"}});
  EXPECT_EQ(Int("m.size"), 20);
  EXPECT_TRUE(Has("m.19.visible"));
}

TEST_F(EngineQueriesTest, SoundInfo) {
  // An unknown id reads as not playing, with no gain stored; with no handles at all, the listing's
  // size is 0.
  Var({{"name", "s"}, {"system", "get_sound_info"}, {"id", "never"}});
  EXPECT_EQ(Int("s.playing"), 0);
  EXPECT_FALSE(Has("s.gain"));

  Var({{"name", "all"}, {"system", "get_sound_info"}});
  EXPECT_EQ(Int("all.playing"), 0);
  EXPECT_EQ(Int("all.size"), 0);

  // Handles that the manager no longer knows: stopped, with no volume.
  engine->seHandles = {{"b", 4}, {"a", 7}};
  // The listing is ordered by id, so "a" comes before "b" whatever the order of the handles.
  Var({{"name", "all"}, {"system", "get_sound_info"}});
  EXPECT_EQ(Int("all.size"), 2);
  EXPECT_EQ(Text("all.0.id"), "a");
  EXPECT_EQ(Text("all.1.id"), "b");
  EXPECT_EQ(Int("all.1.playing"), 0);
  EXPECT_EQ(Int("all.1.gain"), -1);
  Var({{"name", "one"}, {"system", "get_sound_info"}, {"id", "a"}});
  EXPECT_EQ(Int("one.gain"), -1);
}

// Without save, file_exist finds loose files in the game folder and entries in the archive. With
// save=1 it looks in SaveDataPath and still finds archive entries, but not loose game files. A
// folder name inside the archive ("packed") does not count.
TEST_F(EngineQueriesTest, FileExistLooksInTheFolderAndTheArchives) {
  game.Write("loose.txt", "x");
  game.Write("save/slot.dat", "x");
  game.Write("root.pfs", test::BuildPack(test::PackFormat::kPf2, {{"packed\\inside.txt", "y"}}));
  // As the program chooses it at start: a full path.
  CPackFile::s_defaultPackName = game.Game("root.pfs");
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  settings->Set("SaveDataPath", game.Game("save"));
  settings->Set("GameDataPath", game.Game());
  const struct {
    const char* file;
    bool save;
    int32_t expected;
  } cases[] = {
      {"loose.txt", false, 1},   {"packed\\inside.txt", false, 1},
      {"missing.txt", false, 0}, {"slot.dat", false, 0},
      {"slot.dat", true, 1},     {"packed\\inside.txt", true, 1},
      {"loose.txt", true, 0},    {"packed", false, 0},
  };
  for (const auto& c : cases) {
    CScriptBlock::Params params{{"name", "e"}, {"system", "file_exist"}, {"file", c.file}};
    if (c.save) params["save"] = "1";
    Var(params);
    EXPECT_EQ(Int("e"), c.expected) << c.file << (c.save ? " in the save folder" : "");
    // The game folder is current again.
    EXPECT_EQ(std::filesystem::current_path(), game.path());
  }
}

// The save folder is never created: slot.dat in the game folder must not be found through save=1,
// but the archive entry still is.
TEST_F(EngineQueriesTest, FileExistInASaveFolderNotMadeYetFindsOnlyArchiveEntries) {
  game.Write("slot.dat", "x");  // a file of the game's, not a save
  game.Write("root.pfs", test::BuildPack(test::PackFormat::kPf2, {{"packed\\inside.txt", "y"}}));
  CPackFile::s_defaultPackName = game.Game("root.pfs");
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  settings->Set("SaveDataPath", game.Game("save"));
  settings->Set("GameDataPath", game.Game());
  Var({{"name", "e"}, {"system", "file_exist"}, {"file", "slot.dat"}, {"save", "1"}});
  EXPECT_EQ(Int("e"), 0);
  Var({{"name", "e"}, {"system", "file_exist"}, {"file", "packed\\inside.txt"}, {"save", "1"}});
  EXPECT_EQ(Int("e"), 1);
  EXPECT_EQ(std::filesystem::current_path(), game.path());
}

TEST_F(EngineQueriesTest, FileUpdateTime) {
  game.Write("save/slot.dat", "x");
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  settings->Set("SaveDataPath", game.Game("save"));
  settings->Set("GameDataPath", game.Game());
  // Moves the file clock's now by the gap between the target time and system_clock's now, because
  // file_time_type's clock need not be system_clock.
  const auto stamp = std::filesystem::file_time_type::clock::now() +
                     (std::chrono::system_clock::from_time_t(1704445506) - std::chrono::system_clock::now());
  std::filesystem::last_write_time(game.path() / "save" / "slot.dat", stamp);  // 2024-01-05 09:05:06

  Var({{"name", "u"}, {"system", "file_update_time"}, {"file", "slot.dat"}, {"format", "yy-M-d"}});
  EXPECT_EQ(Text("u"), "24-1-5");
  // An empty format gives the 19-character default (2024/01/05 09:05:06); for a missing file the
  // result is the noexist text, or empty text when noexist is absent.
  Var({{"name", "u"}, {"system", "file_update_time"}, {"file", "slot.dat"}, {"format", ""}});
  EXPECT_EQ(Text("u"), "2024/01/05 09:05:06");
  Var({{"name", "u"}, {"system", "file_update_time"}, {"file", "none.dat"}, {"noexist", "----"}});
  EXPECT_EQ(Text("u"), "----");
  Var({{"name", "u"}, {"system", "file_update_time"}, {"file", "none.dat"}});
  EXPECT_EQ(Text("u"), "");
  EXPECT_EQ(std::filesystem::current_path(), game.path());
}

// Only files below SaveDataPath get a date. Relative names with either separator resolve, and a
// ".." that stays inside is allowed. Absolute paths (even ones inside), ".." escapes, drive
// letters and symbolic links to a folder or a file all give the noexist text.
TEST_F(EngineQueriesTest, FileUpdateTimeReadsOnlyBelowTheSaveFolder) {
  game.Write("save/slot.dat", "x");
  game.Write("save/slots/one.dat", "x");
  std::filesystem::create_directory_symlink(game.path(), game.path() / "save" / "up");
  std::filesystem::create_symlink(game.path() / "main.iet", game.path() / "save" / "script.dat");
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  settings->Set("SaveDataPath", game.Game("save"));
  settings->Set("GameDataPath", game.Game());
  struct Case {
    std::string file;
    bool dated;
  };
  const Case cases[] = {
      {"slot.dat", true},
      {"slots\\one.dat", true},
      {"slots/../slot.dat", true},
      {"/etc/hostname", false},
      {(game.path() / "main.iet").string(), false},
      {(game.path() / "save" / "slot.dat").string(), false},  // absolute, even inside
      {"..\\main.iet", false},
      {"slots\\..\\..\\main.iet", false},
      {"C:\\main.iet", false},
      {"up\\main.iet", false},  // through a link the folder holds
      {"script.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Games name the file by a variable, as their save screens do.
    engine->variables->SetString("slot", c.file);
    // "$slot" makes the file parameter take its value from the variable slot.
    Var({{"name", "u"}, {"system", "file_update_time"}, {"file", "$slot"}, {"noexist", "none"}});
    if (c.dated) {
      // 19 is the length of a date in the default format, such as "2024/01/05 09:05:06".
      EXPECT_EQ(Text("u").size(), 19u) << Text("u");
    } else {
      EXPECT_EQ(Text("u"), "none");
    }
    EXPECT_EQ(std::filesystem::current_path(), game.path());
  }
}

TEST_F(EngineQueriesTest, FontsSplitIntoVerticalAndOthers) {
  platform::ScopedFakeFontFaces faces({
      {"Gothic", true, false, true},
      {"@Gothic", true, false, true},
      {"Mono", true, true, true},
      {"@Mono", true, true, true},
      {"Latin", true, false, false},   // no Japanese
      {"Bitmap", false, false, true},  // no outlines
  });
  // Only faces with outlines and Japanese are listed. By default the "@" faces are left out and
  // vertical=1 lists only them. monospace=1 keeps only Mono, the one face besides its "@" twin
  // whose third flag is set.
  Var({{"name", "f"}, {"system", "get_font"}});
  EXPECT_EQ(Int("f.size"), 2);
  EXPECT_EQ(Text("f.0"), "Gothic");
  EXPECT_EQ(Text("f.1"), "Mono");
  Var({{"name", "v"}, {"system", "get_font"}, {"vertical", "1"}});
  EXPECT_EQ(Int("v.size"), 2);
  EXPECT_EQ(Text("v.0"), "@Gothic");
  Var({{"name", "m"}, {"system", "get_font"}, {"monospace", "1"}, {"vertical", "0"}});
  EXPECT_EQ(Int("m.size"), 1);
  EXPECT_EQ(Text("m.0"), "Mono");
}

TEST_F(EngineQueriesTest, NoQueryLogsAnything) {
  Var({{"name", "x"}, {"system", "get_layer_info"}, {"id", "none"}});
  Var({{"name", "x"}, {"system", "file_exist"}, {"file", ""}});
  engine->debugLevel = 2;
  // This Log() drops what the two queries above wrote, so the empty check covers only the sound
  // and file-time queries run at level 2.
  Log();
  Var({{"name", "x"}, {"system", "get_sound_info"}, {"id", "none"}});
  Var({{"name", "x"}, {"system", "file_update_time"}, {"file", ""}});
  EXPECT_TRUE(Log().empty());
}

// Asking the system costs far more than the few variables the answer fills: each such
// query counts what asking costs before it asks, and on a meter without that room it
// stores nothing.
TEST_F(EngineQueriesTest, QueriesOfTheSystemCountWhatAskingCosts) {
  const struct {
    const char* system;
    uint64_t weight;
    const char* stored;
  } cases[] = {
      {"date", WorkWeight::kDateQuery, "d.year"},
      {"get_font", WorkWeight::kFontListing, "d.size"},
      {"file_exist", WorkWeight::kFileQuery, "d"},
      {"file_update_time", WorkWeight::kFileQuery, "d"},
  };
  for (const auto& c : cases) {
    for (const bool room : {false, true}) {
      SCOPED_TRACE(std::string(c.system) + (room ? ", with room" : ", without room"));
      const CScriptBlock block("var", 2, {{"name", "d"}, {"system", c.system}, {"file", "main.iet"}});
      // Without room the meter is one short of the query's weight, so it passes its bound before
      // asking; with room it has a MiB to spare.
      EvaluationWork work(room ? c.weight + (uint64_t{1} << 20) : c.weight - 1);
      {
        CCompute::WorkScope scope(*engine->variables, work);
        engine->varOperations.Run(CVarContext(block, *engine->variables, nullptr, nullptr));
      }
      EXPECT_EQ(Has(c.stored), room);
      EXPECT_EQ(work.OverBound(), !room);
      // Erasing d keeps Has in the next round from seeing an earlier round's result.
      engine->variables->Erase("d");
    }
  }
}

}  // namespace
}  // namespace velmora
