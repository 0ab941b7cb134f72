// Sound files made by the tests themselves: RIFF WAVE files with any chunk layout,
// Ogg Vorbis files encoded with libvorbisenc, the reference decoding of vorbisfile,
// and signals to put in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// Interleaved little-endian PCM bytes of 16-bit samples.
std::string Pcm16(const std::vector<int16_t>& samples);
// A sine of `frames` frames at `frequency` Hz and `amplitude` (of 32767), the same in
// every channel.
std::vector<int16_t> Sine(uint32_t frames, uint32_t channels, uint32_t rate, double frequency,
                          double amplitude = 0.5);
// A ramp that never repeats within 65536 frames: sample i of channel c is
// (i * 7 + c * 1000) wrapped to 16 bits, so that a gap, a repeat or a swap shows.
std::vector<int16_t> Counting(uint32_t frames, uint32_t channels, uint32_t start = 0);

// One chunk of a RIFF file.
std::string Chunk(const std::string& id, const std::string& body);
std::string Chunk(const std::string& id, uint32_t claimedSize, const std::string& body);
// The 16-byte body of a "fmt " chunk; block align and byte rate follow the other
// fields unless given.
std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int64_t byteRate = -1,
                       int32_t blockAlign = -1);
// "RIFF", the size, "WAVE" and the chunks as given.
std::string Riff(const std::vector<std::string>& chunks);
// A plain PCM WAVE file: "fmt " and "data".
std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm);

// An Ogg Vorbis file of the samples (interleaved 16-bit), variable bit rate.
std::string EncodeVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                         float quality = 0.4f);
// A playable Ogg Vorbis file of mono silence whose setup holds `books` codebooks of
// 2^`lengthBits` entries each, all of that length (a complete tree), with `dimensions`
// dimensions and no values. The books are ordered, so that their size in the file does
// not grow with their entries: a few hundred bytes in all, whatever the count.
struct SilentVorbis {
  uint32_t rate = 8000;
  // Down to one: the last packet's position cuts the samples of its block.
  uint32_t samples = 1024;
  uint32_t books = 1;
  uint32_t lengthBits = 10;
  uint16_t dimensions = 1;
  // The comment header's vendor text.
  std::string vendor;
  uint32_t serial = 0x0B00C5;
};
std::string MakeSilentVorbis(const SilentVorbis& spec);
// 1024 samples at 8 kHz.
std::string VorbisWithBooks(uint32_t books, uint32_t lengthBits, uint16_t dimensions = 1,
                            const std::string& vendor = std::string());
// The Ogg file `file` with every page given the stream serial number `serial` (and its
// checksum made anew): links joined into a chained file must differ in theirs.
std::string WithStreamSerial(const std::string& file, uint32_t serial);
// What vorbisfile alone makes of an Ogg Vorbis file: 16-bit little-endian bytes.
std::string DecodeVorbis(const std::string& file);
// The same, decoded into `piece` again and again (each time filled as far as the data
// goes) and handed to `sink` with the bytes filled; the total. -1 when the file does
// not open.
int64_t DecodeVorbisInPieces(const std::string& file, std::vector<uint8_t>& piece,
                             const std::function<void(size_t)>& sink);

}  // namespace velmora::test
