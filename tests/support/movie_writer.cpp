/*
 * Makes test movies by building an FFmpeg command line from a MovieSpec, running the tool as a
 * child process and reading back the file it wrote into a temporary folder. Results are cached per
 * process under a key built from every spec field, so a repeated spec costs one run. A mutex
 * guards the cache for the whole making. WaitForDecoder separately lets tests poll a movie until
 * its decoder is idle.
 */
#include "tests/support/movie_writer.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/video/movie.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_dir.h"

namespace velmora::test {
namespace {

// The pixel format each codec is asked to store.
std::string PixelFormatFor(const std::string& codec) {
  if (codec == "rawvideo") return "bgr24";
  if (codec == "mjpeg") return "yuvj420p";
  return "yuv420p";
}

std::string RawFrames(const MovieSpec& spec) {
  std::string bytes;
  bytes.reserve(spec.colours.size() * static_cast<size_t>(spec.width) * spec.height * 4);
  for (uint32_t colour : spec.colours) {
    // Splits 0xRRGGBB into the bytes B, G, R and then an opaque 0xFF, the order "-pix_fmt bgra"
    // expects: 0xFF0000 becomes 00 00 FF FF.
    const char pixel[4] = {static_cast<char>(colour & 0xFF), static_cast<char>(colour >> 8 & 0xFF),
                           static_cast<char>(colour >> 16 & 0xFF), static_cast<char>(0xFF)};
    for (int64_t i = 0; i < int64_t{spec.width} * spec.height; ++i) bytes.append(pixel, 4);
  }
  return bytes;
}

std::string Key(const MovieSpec& spec, const std::string& extension) {
  std::string key = extension + "|" + spec.source + "|" + spec.soundSource + "|" +
                    std::to_string(spec.width) + "x" + std::to_string(spec.height) + "@" +
                    std::to_string(spec.framesPerSecond) + "|" + spec.videoCodec + "|" + spec.audioCodec +
                    "|" + spec.aspect + "|";
  // A comma after each colour keeps {1, 23} and {12, 3} apart as "1,23," and "12,3,".
  for (uint32_t colour : spec.colours) key += std::to_string(colour) + ",";
  for (const std::string& argument : spec.extra) key += argument + " ";
  // The sound is keyed by its hash and length rather than by its bytes.
  return key + "|" + std::to_string(std::hash<std::string>()(spec.sound)) + ":" +
         std::to_string(spec.sound.size());
}

// True only when the child started and exited with status 0; the child is polled every 5 ms.
bool Run(const std::vector<std::string>& arguments) {
  ChildProgram program(arguments);
  if (!program.started()) return false;
  while (!program.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return program.exitCode() == 0;
}

}  // namespace

std::vector<uint32_t> Repeated(uint32_t colour, int32_t count) {
  return std::vector<uint32_t>(static_cast<size_t>(count), colour);
}

std::string MovieTool() {
  // Only these two folders are tried, in this order; PATH is not searched.
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
    const std::string path = std::string(folder) + "ffmpeg";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string MakeMovie(const MovieSpec& spec, const std::string& extension) {
  static std::mutex lock;
  static std::map<std::string, std::string> made;
  // The lock is held while FFmpeg runs, so concurrent calls with one spec run it once; failures
  // are not stored and are tried again on the next call.
  std::lock_guard<std::mutex> guard(lock);
  const std::string key = Key(spec, extension);
  auto found = made.find(key);
  if (found != made.end()) return found->second;

  const std::string tool = MovieTool();
  if (tool.empty()) {
    std::fprintf(stderr, "FFmpeg's command-line tool is missing (tools/install-deps.sh installs it)\n");
    return "";
  }
  const bool pictures = !spec.colours.empty() || !spec.source.empty();
  TempDir work;
  std::vector<std::string> arguments = {tool, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  // A lavfi source takes precedence over the colours, as soundSource does over sound below; the
  // picture input always comes before the sound input.
  if (!spec.source.empty()) {
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", spec.source});
  } else if (!spec.colours.empty()) {
    work.Write("frames.raw", RawFrames(spec));
    arguments.insert(arguments.end(),
                     {"-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                      std::to_string(spec.width) + "x" + std::to_string(spec.height), "-r",
                      std::to_string(spec.framesPerSecond), "-i", work.Native("frames.raw")});
  }
  if (!spec.soundSource.empty()) {
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", spec.soundSource});
  } else if (!spec.sound.empty()) {
    work.Write("sound.wav", spec.sound);
    arguments.insert(arguments.end(), {"-i", work.Native("sound.wav")});
  }
  if (pictures) {
    arguments.insert(arguments.end(), {"-c:v", spec.videoCodec, "-pix_fmt", PixelFormatFor(spec.videoCodec)});
    // Only lossy codecs are asked for quality 2; rawvideo takes no quality option.
    if (spec.videoCodec != "rawvideo") arguments.insert(arguments.end(), {"-q:v", "2"});
    if (!spec.aspect.empty()) arguments.insert(arguments.end(), {"-aspect", spec.aspect});
  }
  if (!spec.sound.empty() || !spec.soundSource.empty())
    arguments.insert(arguments.end(), {"-c:a", spec.audioCodec});
  // Extra arguments follow the codec options and come before the output name, so FFmpeg applies
  // them to the output.
  arguments.insert(arguments.end(), spec.extra.begin(), spec.extra.end());
  arguments.push_back(work.Native("movie." + extension));
  if (!Run(arguments)) {
    std::fprintf(stderr, "FFmpeg could not make the movie %s\n", key.c_str());
    return "";
  }
  return made[key] = work.Read("movie." + extension);
}

bool WaitForDecoder(const platform::Movie* movie) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A null movie ends the loop at once; otherwise the movie is polled every millisecond until it
  // is idle or 20 seconds have passed.
  while (movie && !movie->IsDecoderIdle()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace velmora::test
