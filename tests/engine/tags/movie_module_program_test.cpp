// The real program loads the movie decoder, and FFmpeg with it, only when a game plays
// a movie; without the decoder beside the program a movie ends at once, the game goes
// on and the standard error says why.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes/file/writtenfiles.h"
#include "tests/support/engine_runner.h"
#include "tests/support/movie_writer.h"
#include "tests/support/scoped_env.h"

namespace velmora {
namespace {

// The decoder module and the FFmpeg libraries the process has mapped.
std::vector<std::string> MovieMappings(pid_t pid) {
  std::vector<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  for (const char* name : {"velmora-movie.so", "libavformat", "libavcodec", "libswscale", "libswresample"}) {
    maps.clear();
    maps.seekg(0);
    while (std::getline(maps, line)) {
      if (line.find(name) == std::string::npos) continue;
      found.push_back(name);
      break;
    }
  }
  return found;
}

void WriteMovieGame(const test::GameFolder& game, const std::string& script) {
  test::MovieSpec spec;
  spec.width = 32;
  spec.height = 24;
  spec.framesPerSecond = 10;
  spec.colours = test::Repeated(0x204080, 2);
  game.Write("silent.avi", test::MakeMovie(spec, "avi"));
  game.WriteSystemIni({{"DEBUG_MODE", "1"}, {"DEBUG_LEVEL", "1"}, {"WIDTH", "320"}, {"HEIGHT", "240"}});
  game.Write("main.iet", script);
}

// Runs the script until it prints "running" and reports what movie code is mapped.
std::vector<std::string> MovieCodeOfRunningGame(const std::string& script) {
  test::GameFolder game;
  WriteMovieGame(game, script);
  test::EngineProcess engine(game.path(), {"/fsr"});
  EXPECT_TRUE(engine.Started());
  EXPECT_TRUE(engine.WaitForOutput("running"));
  std::vector<std::string> mapped = MovieMappings(engine.Pid());
  engine.Signal(SIGTERM);
  EXPECT_EQ(engine.Wait().exitCode, 0);
  return mapped;
}

TEST(MovieModuleProgramTest, FfmpegIsMappedOnlyOnceAGamePlaysAMovie) {
  EXPECT_EQ(MovieCodeOfRunningGame("[running]\n[stop]\n"), std::vector<std::string>());
  EXPECT_EQ(MovieCodeOfRunningGame("[video file=silent.avi]\n[running]\n[stop]\n"),
            (std::vector<std::string>{"velmora-movie.so", "libavformat", "libavcodec", "libswscale",
                                      "libswresample"}));
}

TEST(MovieModuleProgramTest, WithoutTheDecoderAMovieEndsAtOnceAndTheGameGoesOn) {
  test::TempDir programFolder;
  const std::filesystem::path program = programFolder.path() / "velmora";
  std::filesystem::copy_file(test::EngineBinary(), program);
  ASSERT_FALSE(std::filesystem::exists(programFolder.path() / "velmora-movie.so"));
  test::ScopedEnv binary("VELMORA_BINARY", program.c_str());
  test::GameFolder game;
  WriteMovieGame(game, "[video file=silent.avi]\n[video file=silent.avi]\n[debugprint data=1]\n[exit]\n");
  const test::EngineRun run = test::RunToNormalEnd(game);
  EXPECT_EQ(run.output, "main.iet(3): debugprint 1\n");
  // Said once, however many movies the game tries.
  const std::string module = (std::filesystem::canonical(programFolder.path()) / "velmora-movie.so").string();
  EXPECT_EQ(run.errors, "Movies cannot play: the movie decoder " + module + " does not load.\n");
}

TEST(MovieModuleProgramTest, ADecoderAWriterMadeIsNeverLoaded) {
  test::TempDir programFolder;
  const std::filesystem::path program = programFolder.path() / "velmora";
  const std::filesystem::path builtDecoder =
      std::filesystem::path(test::EngineBinary()).parent_path() / "velmora-movie.so";
  std::filesystem::copy_file(test::EngineBinary(), program);
  test::ScopedEnv binary("VELMORA_BINARY", program.c_str());
  test::TempDir userData;
  test::ScopedEnv userDataHome("XDG_DATA_HOME", userData.Native().c_str());
  test::GameFolder game;
  WriteMovieGame(game, "[video file=silent.avi]\n[wait time=50]\n[debugprint data=1]\n[exit]\n");
  // The decoder beside the program, as a writer of the engine would have left it.
  const std::string module = (std::filesystem::canonical(programFolder.path()) / "velmora-movie.so").string();
  CWrittenFiles& record = CWrittenFiles::Instance();
  record.Open(std::filesystem::canonical(game.path()).string());
  ASSERT_FALSE(record.BeginWrite(module));
  std::filesystem::copy_file(builtDecoder, module);
  record.EndWrite(module);
  record.Close();

  const test::EngineRun run = test::RunToNormalEnd(game);
  EXPECT_EQ(run.errors, "Movies cannot play: the movie decoder " + module + " does not load.\n");
  // Told once, by the path of the file refused.
  EXPECT_NE(
      run.output.find(
          "\\velmora-movie.so: エンジンが書き込んだファイルのため、スクリプトやプログラムとして開きません。"),
      std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace velmora
