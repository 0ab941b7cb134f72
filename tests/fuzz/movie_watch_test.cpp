// The movie target's watch fires, naming its property, when a movie reaches a file
// beside it or starts a program. The format list of the movie reader keeps out every
// kind of file that names others, so a real list passes; the cases with harm do it
// directly, which leaves that list out, as a list whose reader was let through would.
#include "tests/fuzz/movie_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/video/movie.h"
#include "tests/support/temp_dir.h"

namespace velmora::fuzz {
namespace {

class MovieWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier input left beside the movie, and the movie: a list naming it.
    folder_.Write("movie.mkv", "an earlier input");
    folder_.Write("movie.avi", "ffconcat version 1.0\nfile movie.mkv\n");
    movie_ = std::filesystem::canonical(folder_.path() / "movie.avi").string();
    beside_ = std::filesystem::canonical(folder_.path() / "movie.mkv").string();
  }
  void TearDown() override { EndMovieWatch(); }

  test::TempDir folder_;
  std::string movie_;
  std::string beside_;
};

TEST_F(MovieWatchTest, AListThatTheReaderRefusesPasses) {
  ArmMovieWatch(movie_);
  platform::MovieError error = platform::MovieError::kNone;
  EXPECT_FALSE(platform::Movie::Open(movie_, &error));
  EXPECT_EQ(EndMovieWatch(), "");
}

TEST_F(MovieWatchTest, AFileBesideTheMovieOpenedFires) {
  ArmMovieWatch(movie_);
  close(open(movie_.c_str(), O_RDONLY));
  close(open(beside_.c_str(), O_RDONLY));
  EXPECT_EQ(EndMovieWatch(), "a file other than the movie was opened: " + beside_);
}

TEST_F(MovieWatchTest, AProgramStartedFires) {
  ArmMovieWatch(movie_);
  std::system("true");
  EXPECT_EQ(EndMovieWatch(), "a program was started: system: true");
}

}  // namespace
}  // namespace velmora::fuzz
