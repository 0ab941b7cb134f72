// Writes the seed files of the movie fuzz target into the folder given: tiny movies in
// the containers and codecs games ship, with and without sound, made by FFmpeg's tool
// from pictures and sound made here; and one file of each kind that names another file
// (an HLS playlist, a DASH manifest, a concatenation list), naming the file that the
// target leaves beside the input; and a save whose variables hold a movie, which the
// demuxers' probes would find after the save's header.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/movie_writer.h"
#include "tests/support/sound_fixtures.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::test;
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  MovieSpec spec;
  spec.width = 16;
  spec.height = 8;
  spec.framesPerSecond = 10;
  spec.colours = {0xFF0000, 0x00FF00, 0x0000FF};
  spec.sound = Wave(1, 8000, 16, Pcm16(Sine(800, 1, 8000, 440.0)));
  bool written = Write(folder / "raw_pcm.avi", MakeMovie(spec, "avi"));
  spec.videoCodec = "mjpeg";
  written &= Write(folder / "mjpeg_pcm.avi", MakeMovie(spec, "avi"));
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "aac";
  written &= Write(folder / "mpeg4_aac.mp4", MakeMovie(spec, "mp4"));
  spec.videoCodec = "libx264";
  spec.audioCodec = "libvorbis";
  written &= Write(folder / "h264_vorbis.mkv", MakeMovie(spec, "mkv"));
  spec.sound.clear();
  spec.framesPerSecond = 25;
  spec.videoCodec = "mpeg1video";
  written &= Write(folder / "mpeg1.mpg", MakeMovie(spec, "mpg"));
  written &= Write(folder / "named_by_hls.m3u8",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nnamed.ts\n#EXT-X-ENDLIST\n");
  // FFmpeg's reader takes a manifest for DASH only with a profile and a media type.
  written &= Write(folder / "named_by_dash.mpd",
                   "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                   "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" type=\"static\" "
                   "mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\"><Period>"
                   "<AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" bandwidth=\"1\">"
                   "<BaseURL>named.ts</BaseURL></Representation></AdaptationSet></Period></MPD>\n");
  written &= Write(folder / "named_by_concat.txt", "ffconcat version 1.0\nfile named.ts\n");
  // Eight small pictures: enough packets for a probe to find the stream.
  MovieSpec pictures;
  pictures.width = pictures.height = 16;
  pictures.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  pictures.videoCodec = "mpeg4";
  const std::string stream = MakeMovie(pictures, "ts");
  written &=
      !stream.empty() && Write(folder / "save_holding_a_stream.dat",
                               std::string("BOWS\xE8\x03\0\0", 8) + std::string("\x02\0\0\0\x01\0\0\0", 8) +
                                   std::string(40, '\x07') + stream);
  return written ? 0 : 1;
}
