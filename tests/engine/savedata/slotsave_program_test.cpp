// A slot save on the real program: a rich scene is saved, everything is changed, and
// loading the save brings the screen (on both renderers), the text, the variables, the
// backlog and the sounds back, and the script goes on after the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/graphics/cpng.h"
#include "classes/graphics/csurface.h"
#include "tests/support/cells_font.h"
#include "tests/support/engine_runner.h"
#include "tests/support/image_writers.h"
#include "tests/support/picture_compare.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Layers made, moved, looping over a long time (so that the picture stands still),
// animated over long frames, edited and bound to a click (tweens that end are in the
// engine tests, whose frames are drawn when the test asks); two
// message layers with ruby, a font and text tweens, a page in the backlog, a glyph,
// looping music and a looping effect. The first run saves after a screenshot, changes
// everything and loads; the run that the load resumes takes the second screenshot.
const std::string kScript =
    "[fontdefault face=cells rubyface=cells size=8 rubysize=4 spacetop=1 spacemiddle=1 spacebottom=2 "
    "kerning=1 left=2 top=3 width=40 height=32]\n[fontinit]\n"
    "[lyc id=0 width=64 height=48 color=000000]\n"
    "[lyc id=a width=8 height=6 color=FF0000][lyprop id=a left=50 top=30]\n"
    "[lyedit id=a mode=negate]\n"
    "[lyevent id=a type=click mode=init label=clicked]\n"
    "[lyc id=b width=4 height=4 color=00FF00][lyprop id=b left=40 top=8]\n"
    "[lyc id=c width=3 height=3 color=0000FF][lyprop id=c top=40]\n"
    "[lytween id=c param=left from=10 to=60 time=1000000 loop=-1]\n"
    "[anime mode=init id=d file=frame0.png left=30 top=40]\n"
    "[anime mode=add id=d file=frame1.png time=1000000 left=30 top=40]\n"
    "[anime mode=end id=d time=2000000]\n"
    "[scetween mode=init type=in param=alpha diff=-255 time=50]\n"
    "[print data=" +
    test::kA +
    "][rp]\n"
    "[chgmsg id=second layered=1][lyprop id=second left=0 top=24][print data=" +
    test::kKa +
    "][/chgmsg]\n"
    "[ruby text=" +
    test::kKi + "][print data=" + test::kI + "][/ruby][font color=00FF00][print data=" + test::kU +
    "][/font]\n"
    "[lyc id=mark width=2 height=2 color=FFFFFF][lyprop id=mark visible=0][glyph layer=mark]\n"
    "[splay file=music.wav loop=1][seplay id=fx file=fx.wav loop=1]\n"
    "[flip][wait time=1500]\n"
    "[var name=plain data=kept]\n"
    "[if estimate=$g.loaded==0]\n[takess][savess file=before]\n[/if]\n"
    "[save file=slot.dat]\n"
    "[if estimate=$g.loaded==1]\n"
    "[wait time=1500][takess][savess file=after]\n"
    "[var name=snd system=get_sound_info][var name=pages system=get_backlog_size]\n"
    "[debugprint data=$plain][debugprint data=$snd.playing][debugprint data=$snd.0.id]"
    "[debugprint data=$snd.0.playing][debugprint data=$pages]\n"
    "[exit]\n[/if]\n"
    "[var name=g.loaded data=1]\n"
    "[lydel id=a][lyprop id=b left=0][rp][var name=plain data=changed][sstop][sestop id=fx]\n"
    "[chgmsg id=third][print data=" +
    test::kE +
    "][flip][wait time=100]\n"
    "[load file=slot.dat type=0]\n"
    "[debugprint data=not_here]\n"
    "*clicked\n[exit]\n";

test::Bytes Frame(uint8_t red) {
  test::PngPicture picture;
  picture.width = 4;
  picture.height = 4;
  picture.colourType = 2;
  for (int i = 0; i < 16; ++i) picture.rows.insert(picture.rows.end(), {red, 0x80, 0x40});
  return test::WritePng(picture);
}

class SlotSaveProgramTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Read(const std::string& name, CSurface& shot) {
    CFile file;
    if (file.Open((game.path() / name).string().c_str())) return false;
    return !CPng().Load(&shot, &file);
  }
  test::GameFolder game;
};

TEST_P(SlotSaveProgramTest, LoadingBringsTheSceneBackAndGoesOnAfterTheSave) {
  const bool software = GetParam();
  game.WriteSystemIni({{"WIDTH", "64"},
                       {"HEIGHT", "48"},
                       {"FORCE_SOFTWARE_RENDER", software ? "1" : "0"},
                       {"DEBUG_MODE", "1"},
                       {"DEBUG_LEVEL", "1"}});
  test::WriteCellsFont(game);
  for (const auto& [name, red] :
       {std::pair<const char*, uint8_t>{"frame0.png", 0xFF}, {"frame1.png", 0x10}}) {
    const test::Bytes bytes = Frame(red);
    game.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  const std::string tone = test::Wave(1, 22050, 16, test::Pcm16(test::Sine(22050, 1, 22050, 440.0)));
  game.Write("music.wav", tone);
  game.Write("fx.wav", tone);
  game.Write("main.iet", kScript);

  const test::EngineRun run = test::RunEngine(game);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The variables and the sounds as saved (both sounds playing: state 2), the backlog's
  // one page, and the script that went on after the save rather than after the load.
  EXPECT_EQ(run.Lines(), (Lines{"main.iet(28): debugprint kept", "main.iet(28): debugprint 2",
                                "main.iet(28): debugprint fx", "main.iet(28): debugprint 2",
                                "main.iet(28): debugprint 1"}));
  CSurface before, after;
  ASSERT_TRUE(Read("before.png", before));
  ASSERT_TRUE(Read("after.png", after));
  const std::string name = std::string("SlotSaveProgramTest.") + (software ? "software" : "hardware");
  EXPECT_EQ(test::ComparePictures(name, before, after, software ? 0 : 1).pixelsOverTolerance, 0);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SlotSaveProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Software" : "Hardware";
                         });

}  // namespace
}  // namespace velmora
