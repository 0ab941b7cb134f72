// The movie seam on movies that FFmpeg's tool makes for each test: what opening finds
// out, the picture due at each time of a fake clock (the sound's clock when there is
// sound, through the sound output run on that clock), pictures dropped when late,
// the size pictures are converted to, the sound reaching the mixer, the end, names
// and files that are no movie, and files that name other files (playlists, manifests,
// lists, image sequences), which never open and never reach what they name.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/clock/clock.h"
#include "platform/video/movie.h"
#include "tests/support/image_writers.h"
#include "tests/support/movie_writer.h"
#include "tests/support/net_peer.h"
#include "tests/support/open_watch.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class MovieTest : public ::testing::Test {
 protected:
  MovieTest() { ForceAudioClock(true); }
  ~MovieTest() override {
    StopAudioCapture();
    ForceAudioClock(false);
  }

  // Writes the movie and opens it by its game-form name.
  std::unique_ptr<Movie> Make(const test::MovieSpec& spec, const std::string& extension = "avi") {
    const std::string name = "movie." + extension;
    folder.Write(name, test::MakeMovie(spec, extension));
    MovieError error = MovieError::kNotFound;
    std::unique_ptr<Movie> movie = Movie::Open(folder.Game(name), &error);
    EXPECT_EQ(error, movie ? MovieError::kNone : error);
    return movie;
  }

  // Lets the decoder do all it can (real time), then runs one game frame `step` ms of
  // the fake clock later.
  void Frame(Movie& movie, uint32_t step = 10) {
    ASSERT_TRUE(test::WaitForDecoder(&movie));
    clock.Advance(step);
    movie.Update();
  }

  // The colour in the middle of the shown picture.
  static uint32_t Shown(Movie& movie) {
    const MovieFrame* frame = movie.GetCurrentFrame();
    if (!frame) return 0xFFFFFFFF;
    const uint8_t* pixel = frame->Row(frame->height / 2) + frame->width / 2 * 4;
    return uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
  }

  test::TempDir folder;
  ScopedFakeClock clock;
};

TEST_F(MovieTest, OpeningTellsTheStreamsTheSizeAndTheShape) {
  test::MovieSpec spec;
  spec.colours = test::Repeated(kRed, 3);
  spec.sound = test::Wave(1, 22050, 16, test::Pcm16(test::Sine(2205, 1, 22050, 440.0)));
  std::unique_ptr<Movie> movie = Make(spec);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->HasVideo());
  EXPECT_TRUE(movie->HasAudio());
  EXPECT_EQ(movie->GetWidth(), 64);
  EXPECT_EQ(movie->GetHeight(), 36);
  int32_t x = 0, y = 0;
  movie->GetAspectRatio(x, y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 9);

  spec.sound.clear();
  spec.videoCodec = "mpeg4";
  spec.aspect = "4:3";
  movie = Make(spec, "mp4");
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->HasAudio());
  movie->GetAspectRatio(x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
}

TEST_F(MovieTest, NamesAndFilesThatAreNoMovieDoNotOpen) {
  folder.Write("notes.avi", std::string(4000, '\x5A'));
  folder.Write("empty.avi", "");
  std::filesystem::create_directories(folder.path() / "folder.avi");
  const struct {
    std::string name;
    MovieError error;
  } cases[] = {
      {folder.Game("missing.avi"), MovieError::kNotFound},
      {folder.Game("folder.avi"), MovieError::kNotFound},
      {"http://127.0.0.1:1/movie.avi", MovieError::kNotFound},
      {"pipe:0", MovieError::kNotFound},
      {folder.Game("notes.avi"), MovieError::kNotAMovie},
      {folder.Game("empty.avi"), MovieError::kNotAMovie},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    MovieError error = MovieError::kNone;
    EXPECT_EQ(Movie::Open(entry.name, &error), nullptr);
    EXPECT_EQ(error, entry.error);
  }
}

TEST_F(MovieTest, ASaveFileIsNoMovieWhateverItHolds) {
  // Eight small pictures: enough packets for the probe to find the stream.
  test::MovieSpec spec;
  spec.width = spec.height = 16;
  spec.colours = test::Repeated(kRed, 8);
  spec.videoCodec = "mpeg4";
  const std::string stream = test::MakeMovie(spec, "ts");
  ASSERT_FALSE(stream.empty());
  // The archive of a save whose variable holds the stream: the demuxer's probe finds
  // the stream's packets after the bytes in front of them.
  const std::string archive = std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(40, '\x07');
  const struct {
    std::string bytes;
    MovieError error;
  } cases[] = {
      {stream, MovieError::kNone},
      {std::string("BOWS\xE8\x03\0\0", 8) + archive + stream, MovieError::kNotAMovie},
      {std::string("NOWS\xE8\x03\0\0", 8) + archive + stream, MovieError::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 3));
    folder.Write("s1.dat", c.bytes);
    MovieError error = MovieError::kNotFound;
    std::unique_ptr<Movie> movie = Movie::Open(folder.Game("s1.dat"), &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(movie != nullptr, c.error == MovieError::kNone);
  }
}

TEST_F(MovieTest, APlaylistInsideAFileNeverReachesTheNetwork) {
  // A real movie on a real server: only the playlist's protocol keeps it from playing.
  test::MovieSpec spec;
  spec.colours = test::Repeated(kRed, 3);
  spec.videoCodec = "mpeg4";
  test::TempDir served;
  served.Write("segment.ts", test::MakeMovie(spec, "ts"));
  test::HttpFolderServer server(served.path());
  ASSERT_NE(server.port(), 0);
  folder.Write("movie.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + server.Url("/segment.ts") +
                                 "\n#EXT-X-ENDLIST\n");
  MovieError error = MovieError::kNone;
  EXPECT_EQ(Movie::Open(folder.Game("movie.m3u8"), &error), nullptr);
  EXPECT_EQ(error, MovieError::kNotAMovie);
}

// What names the file `target`, in each form a file can name another.
std::string HlsPlaylist(const std::string& target) {
  return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + target + "\n#EXT-X-ENDLIST\n";
}

std::string DashManifest(const std::string& target) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT1S\" "
         "minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
         "<Period><AdaptationSet mimeType=\"video/mp2t\">"
         "<Representation id=\"1\" bandwidth=\"100000\" width=\"64\" height=\"36\">"
         "<BaseURL>" +
         target + "</BaseURL></Representation></AdaptationSet></Period>\n</MPD>\n";
}

std::string ConcatList(const std::string& target) {
  return "ffconcat version 1.0\nfile '" + target + "'\n";
}

TEST_F(MovieTest, AFileThatNamesOtherFilesDoesNotOpenAndReachesNone) {
  // Real movies where the names lead, so that reaching one would play it. (A stream of
  // a few flat pictures is too short to be recognised.)
  test::MovieSpec spec;
  spec.source = "testsrc2=size=64x36:rate=10:duration=1";
  spec.videoCodec = "mpeg4";
  const std::string movie = test::MakeMovie(spec, "ts");
  test::TempDir outside;
  outside.Write("secret.ts", movie);
  folder.Write("neighbour.ts", movie);
  const std::string absolute = outside.Native("secret.ts");
  const std::string climbing = "../" + outside.path().filename().string() + "/secret.ts";
  const std::string uri = "file:" + absolute;
  const struct {
    std::string name;
    std::string text;
    std::string reached;
  } cases[] = {
      {"absolute.m3u8", HlsPlaylist(absolute), absolute},
      {"climbing.m3u8", HlsPlaylist(climbing), absolute},
      {"uri.m3u8", HlsPlaylist(uri), absolute},
      {"absolute.mpd", DashManifest(absolute), absolute},
      {"climbing.mpd", DashManifest(climbing), absolute},
      {"uri.mpd", DashManifest(uri), absolute},
      // A list may name only files beside it: still no other file opens.
      {"neighbour.ffconcat", ConcatList("neighbour.ts"), folder.Native("neighbour.ts")},
  };
  for (const auto& entry : cases) {
    // By its own extension, and disguised as a movie.
    const std::string disguised = entry.name.substr(0, entry.name.find('.')) + ".mp4";
    for (const std::string& name : {entry.name, disguised}) {
      SCOPED_TRACE(name);
      folder.Write(name, entry.text);
      test::OpenWatch watch(entry.reached);
      ASSERT_TRUE(watch.watching());
      MovieError error = MovieError::kNone;
      std::unique_ptr<Movie> opened = Movie::Open(folder.Game(name), &error);
      EXPECT_EQ(opened, nullptr);
      EXPECT_EQ(error, MovieError::kNotAMovie);
      EXPECT_FALSE(watch.Opened());
    }
  }
}

TEST_F(MovieTest, AnImageIsNoMovie) {
  // Read as a sequence of one image, it would be opened again by its name.
  test::PngPicture picture;
  picture.width = 16;
  picture.height = 8;
  picture.colourType = 2;
  picture.rows.assign(8 * 16 * 3, 0x80);
  const test::Bytes png = test::WritePng(picture);
  folder.Write("still.png", std::string(png.begin(), png.end()));
  folder.Write("still.mp4", std::string(png.begin(), png.end()));
  for (const char* name : {"still.png", "still.mp4"}) {
    SCOPED_TRACE(name);
    MovieError error = MovieError::kNone;
    EXPECT_EQ(Movie::Open(folder.Game(name), &error), nullptr);
    EXPECT_EQ(error, MovieError::kNotAMovie);
  }
}

TEST_F(MovieTest, EachPlainContainerPlays) {
  const struct {
    const char* extension;
    const char* codec;
  } containers[] = {
      {"avi", "rawvideo"},   {"mp4", "mpeg4"},      {"mkv", "mpeg4"},
      {"mpg", "mpeg1video"}, {"m1v", "mpeg1video"}, {"ts", "mpeg4"},
      {"ogv", "libtheora"},  {"flv", "flv"},        {"wmv", "wmv2"},
  };
  for (const auto& container : containers) {
    SCOPED_TRACE(container.extension);
    test::MovieSpec spec;
    spec.source = "testsrc2=size=64x48:rate=25:duration=0.4";
    spec.videoCodec = container.codec;
    std::unique_ptr<Movie> movie = Make(spec, container.extension);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->GetWidth(), 64);
    movie->Play();
    Frame(*movie, 0);
    const MovieFrame* frame = movie->TakeFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->height, 48);
  }
}

TEST_F(MovieTest, EachPictureIsShownFromItsTimeByThePlatformClock) {
  test::MovieSpec spec;
  spec.framesPerSecond = 10;
  spec.colours = {kRed, kGreen, kBlue, kRed};
  std::unique_ptr<Movie> movie = Make(spec);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->TakeFrame(), nullptr);  // nothing before it plays
  movie->Play();
  // The clock starts with the first picture ready: 0 ms, then 10 ms steps.
  const uint32_t expected[] = {kRed,   kRed,   kRed,   kRed,   kRed,   kRed,   kRed,
                               kRed,   kRed,   kRed,   kGreen, kGreen, kGreen, kGreen,
                               kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kBlue};
  Frame(*movie, 0);
  for (uint32_t colour : expected) {
    SCOPED_TRACE(movie->GetTime());
    EXPECT_EQ(Shown(*movie), colour);
    Frame(*movie);
  }
  EXPECT_EQ(movie->GetDroppedFrames(), 0);
  EXPECT_FALSE(movie->IsFinished());
  // The last picture stays for its duration: 300 to 400 ms.
  while (movie->GetTime() < 390) Frame(*movie);
  EXPECT_FALSE(movie->IsFinished());
  Frame(*movie);
  EXPECT_TRUE(movie->IsFinished());
}

TEST_F(MovieTest, LatePicturesAreDroppedAndTheDueOneShown) {
  test::MovieSpec spec;
  spec.framesPerSecond = 10;
  spec.colours = {kRed, kGreen, kBlue, kRed, kGreen};
  std::unique_ptr<Movie> movie = Make(spec);
  ASSERT_TRUE(movie);
  movie->Play();
  Frame(*movie, 0);
  EXPECT_EQ(Shown(*movie), kRed);
  Frame(*movie, 250);  // green (100) is passed over
  EXPECT_EQ(Shown(*movie), kBlue);
  EXPECT_EQ(movie->GetDroppedFrames(), 1);
  Frame(*movie, 200);  // red (300) is passed over
  EXPECT_EQ(Shown(*movie), kGreen);
  EXPECT_EQ(movie->GetDroppedFrames(), 2);
}

TEST_F(MovieTest, PicturesAreConvertedToTheSizeShown) {
  test::MovieSpec spec;
  spec.colours = test::Repeated(kBlue, 20);
  std::unique_ptr<Movie> movie = Make(spec);
  ASSERT_TRUE(movie);
  movie->SetOutputSize(160, 90);
  movie->Play();
  Frame(*movie, 0);
  const MovieFrame* frame = movie->TakeFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(movie->TakeFrame(), nullptr);  // handed out once
  EXPECT_EQ(frame->width, 160);
  EXPECT_EQ(frame->height, 90);
  ASSERT_EQ(frame->pixels.size(), 160u * 90 * 4);
  for (size_t at = 0; at < frame->pixels.size(); at += 4) {
    ASSERT_EQ(frame->pixels[at], 0xFF) << at;
    ASSERT_EQ(frame->pixels[at + 1], 0) << at;
    ASSERT_EQ(frame->pixels[at + 2], 0) << at;
    ASSERT_EQ(frame->pixels[at + 3], 0xFF) << at;
  }
}

TEST_F(MovieTest, TheSoundIsHeardAndItsClockLeadsThePictures) {
  test::MovieSpec spec;
  spec.framesPerSecond = 10;
  spec.colours = {kRed, kGreen, kBlue, kRed, kGreen};
  spec.sound = test::Wave(2, 44100, 16, test::Pcm16(test::Sine(22050, 2, 44100, 441.0)));
  std::unique_ptr<Movie> movie = Make(spec);
  ASSERT_TRUE(movie);
  StartAudioCapture(2 * 44100);
  movie->Play();
  Frame(*movie, 0);
  EXPECT_EQ(Shown(*movie), kRed);
  // The clock is what the output has played: it follows the fake clock, behind it by
  // the silence the output took before the first sound arrived (at most one period).
  uint32_t elapsed = 0;
  while (!movie->IsFinished() && elapsed < 2000) {
    Frame(*movie);
    elapsed += 10;
    if (movie->GetTime() >= 500) continue;
    SCOPED_TRACE(movie->GetTime());
    EXPECT_LE(movie->GetTime(), elapsed);
    EXPECT_GE(movie->GetTime() + 30, elapsed);
    EXPECT_EQ(Shown(*movie), spec.colours[movie->GetTime() / 100]);
  }
  EXPECT_TRUE(movie->IsFinished());
  EXPECT_LE(elapsed, 560u);
  const std::vector<float> mixed = TakeAudioCapture();
  // Half a second of a half-scale sine (-9.03 dB) in the mix.
  double sum = 0;
  size_t loud = 0;
  for (size_t i = 0; i < mixed.size(); i += 2) {
    sum += double{mixed[i]} * mixed[i];
    if (std::fabs(mixed[i]) > 0.1f) ++loud;
  }
  EXPECT_NEAR(10.0 * std::log10(sum / 22050), -9.03, 0.2);
  EXPECT_GT(loud, 11000u);
}

TEST_F(MovieTest, AMovieOfOneStreamEndsWithThatStream) {
  test::MovieSpec sound;
  sound.sound = test::Wave(1, 44100, 16, test::Pcm16(test::Sine(4410, 1, 44100, 441.0)));
  std::unique_ptr<Movie> movie = Make(sound);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->HasVideo());
  EXPECT_EQ(movie->GetWidth(), 0);
  movie->Play();
  int frames = 0;
  for (; frames < 100 && !movie->IsFinished(); ++frames) Frame(*movie);
  // A tenth of a second of sound (and the output's lead) ends it.
  EXPECT_TRUE(movie->IsFinished());
  EXPECT_GE(frames * 10, 100);
  EXPECT_LE(frames * 10, 300);
  EXPECT_EQ(movie->GetCurrentFrame(), nullptr);

  test::MovieSpec pictures;
  pictures.framesPerSecond = 10;
  pictures.colours = test::Repeated(kGreen, 2);
  movie = Make(pictures);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(movie->HasAudio());
  movie->Play();
  Frame(*movie, 0);
  for (frames = 0; frames < 100 && !movie->IsFinished(); ++frames) Frame(*movie);
  EXPECT_EQ(frames, 20);
}

TEST_F(MovieTest, CodecsThatGamesShipDecode) {
  for (const char* codec : {"mpeg4", "mjpeg", "libx264"}) {
    SCOPED_TRACE(codec);
    test::MovieSpec spec;
    spec.colours = test::Repeated(0x808080, 4);
    spec.videoCodec = codec;
    spec.sound = test::Wave(2, 48000, 16, test::Pcm16(test::Sine(4800, 2, 48000, 440.0)));
    spec.audioCodec = std::string(codec) == "mjpeg" ? "pcm_s16le" : "aac";
    std::unique_ptr<Movie> movie = Make(spec, std::string(codec) == "mjpeg" ? "avi" : "mp4");
    ASSERT_TRUE(movie);
    movie->Play();
    Frame(*movie, 0);
    const uint32_t colour = Shown(*movie);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>(colour >> shift & 0xFF), 0x80, 3);
  }
}

}  // namespace
}  // namespace velmora::platform
