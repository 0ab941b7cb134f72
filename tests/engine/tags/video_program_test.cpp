// The engine program plays movies over the game in real time on both renderers, with
// its sound through the sound device, and goes on after each: a movie with sound, one
// without, a movie's name that is missing and a file that is no movie; then it ends
// by itself, quietly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_runner.h"
#include "tests/support/movie_writer.h"
#include "tests/support/sound_fixtures.h"

namespace velmora {
namespace {

TEST(VideoProgramTest, TheGameGoesOnAfterEveryMovieOnBothRenderers) {
  test::GameFolder game;
  test::MovieSpec spec;
  spec.width = 64;
  spec.height = 36;
  spec.framesPerSecond = 10;
  spec.colours = test::Repeated(0x204080, 3);
  game.Write("silent.avi", test::MakeMovie(spec, "avi"));
  spec.videoCodec = "mpeg4";
  spec.sound = test::Wave(2, 44100, 16, test::Pcm16(test::Sine(13230, 2, 44100, 440.0)));
  spec.audioCodec = "aac";
  game.Write("movie\\op.mp4", test::MakeMovie(spec, "mp4"));
  game.Write("notes.avi", "not a movie");
  game.Write("main.iet",
             "[video file=movie\\op.mp4 skip=0]\n[var name=t.a data=1]\n"
             "[video file=silent.avi]\n[video file=missing.avi]\n[video file=notes.avi]\n"
             "[debugprint data=$t.a]\n[exit]\n");
  for (const char* software : {"1", "0"}) {
    SCOPED_TRACE(software);
    game.WriteSystemIni({{"WIDTH", "320"},
                         {"HEIGHT", "240"},
                         {"FORCE_SOFTWARE_RENDER", software},
                         {"DEBUG_MODE", "1"},
                         {"DEBUG_LEVEL", "1"}});
    const test::EngineRun run = test::RunToNormalEnd(game);
    EXPECT_EQ(run.output, "main.iet(6): debugprint 1\n");
  }
}

}  // namespace
}  // namespace velmora
