// Writes the seed files of the sound-source fuzz targets into the folders given:
// small WAVE files in every format and layout, and small Ogg Vorbis files, all made
// here from synthetic signals; besides them, Vorbis files whose one codebook is at its
// bound and far past it (what crashes the decoder at its first packet), chained files
// whose links are each within the bound but not together, sounds of one sample at
// 384 kHz or with a codebook at its bound (which a loop plays hundreds of thousands of
// times a second), and a save whose variable holds an Ogg file, each of which the
// source must refuse or play at a cost that follows what it plays.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/sound_fixtures.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::test;
  if (argc != 3) return 2;
  const std::filesystem::path wave = argv[1];
  const std::filesystem::path vorbis = argv[2];
  Write(wave / "stereo16.wav", Wave(2, 22050, 16, Pcm16(Counting(64, 2))));
  Write(wave / "mono8.wav", Wave(1, 8000, 8, std::string("\x80\x90\xA0\x70\x60", 5)));
  Write(wave / "list_first.wav", Riff({Chunk("LIST", "INFOabcd"), Chunk("fmt ", FormatBody(1, 1, 11025, 16)),
                                       Chunk("data", Pcm16(Counting(16, 1)))}));
  Write(wave / "long_format.wav", Riff({Chunk("fmt ", FormatBody(1, 2, 44100, 16) + std::string(2, '\0')),
                                        Chunk("fact", "1234"), Chunk("data", Pcm16(Counting(8, 2)))}));
  Write(wave / "lying_size.wav",
        Riff({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", 100000, Pcm16(Counting(8, 1)))}));
  Write(wave / "one_frame_384k.wav", Wave(1, 384000, 16, Pcm16({1000})));
  Write(vorbis / "mono.ogg", EncodeVorbis(Sine(2000, 1, 8000, 440.0), 1, 8000, 0.0f));
  Write(vorbis / "stereo.ogg", EncodeVorbis(Sine(3000, 2, 22050, 660.0), 2, 22050, 0.0f));
  Write(vorbis / "book_at_bound.ogg", VorbisWithBooks(1, 17));
  Write(vorbis / "book_past_bound.ogg", VorbisWithBooks(1, 20));
  SilentVorbis oneSample;
  oneSample.samples = 1;
  oneSample.rate = 384000;
  oneSample.lengthBits = 4;
  Write(vorbis / "one_sample_384k.ogg", MakeSilentVorbis(oneSample));
  oneSample.rate = 44100;
  oneSample.lengthBits = 17;
  Write(vorbis / "one_sample_book_at_bound.ogg", MakeSilentVorbis(oneSample));
  // 20 links: each at the bound with its own cost, and 16 books of 2^17 each.
  std::string chained, chainedBooks;
  for (uint32_t link = 1; link <= 20; ++link) {
    chained += WithStreamSerial(VorbisWithBooks(63, 15), link);
    chainedBooks += WithStreamSerial(VorbisWithBooks(16, 17), link);
  }
  Write(vorbis / "chained_at_bound.ogg", chained);
  Write(vorbis / "chained_books_at_bound.ogg", chainedBooks);
  Write(vorbis / "save_holding_ogg.dat", std::string("BOWS\xE8\x03\0\0", 8) + std::string("\x01\0\0\0", 4) +
                                             EncodeVorbis(Sine(800, 1, 8000, 440.0), 1, 8000));
  return 0;
}
