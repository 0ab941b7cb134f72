/*
 * Builds sound test data in memory: 16-bit sample patterns and their little-endian bytes,
 * RIFF/WAVE files assembled chunk by chunk with sizes that may lie, and Vorbis encoded through
 * libvorbis. It also writes silent Vorbis streams bit by bit with codebooks sized at will and
 * decodes through libvorbisfile over a string via the Memory cursor's callbacks. AppendPage and
 * PutPacket turn libogg pages and packets into bytes, and WithStreamSerial rewrites a finished
 * file page by page.
 */
#include "tests/support/sound_fixtures.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace velmora::test {
namespace {

std::string Le16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(uint32_t value) {
  return Le16(static_cast<uint16_t>(value)) + Le16(static_cast<uint16_t>(value >> 16));
}

struct Memory {
  const std::string* bytes;
  size_t at = 0;
};

size_t MemoryRead(void* into, size_t size, size_t count, void* source) {
  auto& memory = *static_cast<Memory*>(source);
  // Only whole items are copied: with size 2 and 3 bytes left, one item is read and one byte
  // stays.
  const size_t items = std::min(count, (memory.bytes->size() - memory.at) / size);
  std::memcpy(into, memory.bytes->data() + memory.at, items * size);
  memory.at += items * size;
  return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto& memory = *static_cast<Memory*>(source);
  // A position before the start or past the end returns -1 and leaves the cursor where it was.
  const ogg_int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? memory.at : memory.bytes->size();
  if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(memory.bytes->size())) return -1;
  memory.at = static_cast<size_t>(base + offset);
  return 0;
}

long MemoryTell(void* source) {
  return static_cast<long>(static_cast<Memory*>(source)->at);
}

void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

}  // namespace

std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t sample : samples) bytes += Le16(static_cast<uint16_t>(sample));
  return bytes;
}

std::vector<int16_t> Sine(uint32_t frames, uint32_t channels, uint32_t rate, double frequency,
                          double amplitude) {
  std::vector<int16_t> samples;
  samples.reserve(size_t{frames} * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    const double value = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate);
    // Every channel of a frame gets the same value, and amplitude 1.0 peaks at 32767. At rate
    // 48000 and frequency 12000, frame 1 is a quarter turn and gives the peak.
    for (uint32_t c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(std::lround(value)));
  }
  return samples;
}

std::vector<int16_t> Counting(uint32_t frames, uint32_t channels, uint32_t start) {
  std::vector<int16_t> samples;
  samples.reserve(size_t{frames} * channels);
  for (uint32_t i = start; i < start + frames; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      samples.push_back(static_cast<int16_t>((i * 7 + c * 1000) & 0xFFFF));
  return samples;
}

std::string Chunk(const std::string& id, const std::string& body) {
  return Chunk(id, static_cast<uint32_t>(body.size()), body);
}

// The size is written as given, so the header can claim more or less than the body holds.
std::string Chunk(const std::string& id, uint32_t claimedSize, const std::string& body) {
  return id + Le32(claimedSize) + body;
}

std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int64_t byteRate,
                       int32_t blockAlign) {
  // A negative blockAlign or byteRate is derived instead: 2 channels of 16 bits at 44100 give an
  // align of 4 and 176400 bytes per second.
  const uint16_t align = static_cast<uint16_t>(blockAlign >= 0 ? blockAlign : channels * (bits / 8));
  const uint32_t perSecond = static_cast<uint32_t>(byteRate >= 0 ? byteRate : int64_t{align} * rate);
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(perSecond) + Le16(align) + Le16(bits);
}

std::string Riff(const std::vector<std::string>& chunks) {
  std::string body = "WAVE";
  for (const std::string& chunk : chunks) body += chunk;
  // The RIFF size counts "WAVE" and every chunk, but not its own 8-byte id and size.
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm) {
  return Riff({Chunk("fmt ", FormatBody(1, channels, rate, bits)), Chunk("data", pcm)});
}

std::string EncodeVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                         float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0)
    throw std::runtime_error("vorbis_encode_init_vbr failed");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x5eed);

  std::string out;
  ogg_packet header, commentHeader, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codebooks);
  // The three headers are flushed onto their own pages before any audio, since Vorbis audio must
  // begin on a fresh page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  // A trailing partial frame in samples is not encoded.
  const size_t frames = samples.size() / channels;
  size_t done = 0;
  for (;;) {
    // At most 1024 frames go in per pass. Once all are in, count is 0 and vorbis_analysis_wrote(0)
    // marks the end of the stream, so the last blocks are drained before the loop breaks.
    const size_t count = std::min<size_t>(1024, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      // Interleaved samples are split into one float buffer per channel, scaled by 1/32768.
      for (size_t i = 0; i < count; ++i)
        for (uint32_t c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    done += count;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(out, page);
      }
    }
    if (count == 0) break;
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

namespace {

// Vorbis headers, written from the lowest bit of each byte up.
class HeaderBits {
 public:
  HeaderBits() { oggpack_writeinit(&bits_); }
  ~HeaderBits() { oggpack_writeclear(&bits_); }
  HeaderBits(const HeaderBits&) = delete;
  HeaderBits& operator=(const HeaderBits&) = delete;

  HeaderBits& Put(uint32_t value, int count) {
    oggpack_write(&bits_, value, count);
    return *this;
  }
  // The packet type and "vorbis".
  HeaderBits& Start(uint8_t type) {
    Put(type, 8);
    for (char c : std::string("vorbis")) Put(static_cast<uint8_t>(c), 8);
    return *this;
  }
  std::string Bytes() {
    return std::string(reinterpret_cast<const char*>(oggpack_get_buffer(&bits_)),
                       static_cast<size_t>(oggpack_bytes(&bits_)));
  }

 private:
  oggpack_buffer bits_;
};

// Gives the bit width of value: 8 gives 4, and 0 gives 0.
uint32_t BitsOf(uint32_t value) {
  uint32_t bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

void PutPacket(ogg_stream_state& stream, const std::string& bytes, int64_t granule, bool first, bool last) {
  ogg_packet packet{};
  packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  packet.bytes = static_cast<long>(bytes.size());
  packet.b_o_s = first;
  packet.e_o_s = last;
  packet.granulepos = granule;
  ogg_stream_packetin(&stream, &packet);
}

}  // namespace

std::string MakeSilentVorbis(const SilentVorbis& spec) {
  // Every codebook has 2^lengthBits entries of one length, which forms a full tree: lengthBits 3
  // gives 8 codewords of 3 bits.
  const uint32_t entries = uint32_t{1} << spec.lengthBits;
  HeaderBits identification;
  // Version 0, one channel, no bit rates, blocks of 256 and 2048 samples.
  identification.Start(1).Put(0, 32).Put(1, 8).Put(spec.rate, 32).Put(0, 32).Put(0, 32).Put(0, 32);
  identification.Put(8, 4).Put(11, 4).Put(1, 1);
  HeaderBits comment;
  comment.Start(3).Put(static_cast<uint32_t>(spec.vendor.size()), 32);
  for (char c : spec.vendor) comment.Put(static_cast<uint8_t>(c), 8);
  comment.Put(0, 32).Put(1, 1);
  HeaderBits setup;
  // The codebook count is stored minus one, so books must be at least 1.
  setup.Start(5).Put(spec.books - 1, 8);
  for (uint32_t book = 0; book < spec.books; ++book) {
    setup.Put(0x564342, 24).Put(spec.dimensions, 16).Put(entries, 24);
    // Ordered: every entry in one run of the first length.
    setup.Put(1, 1).Put(spec.lengthBits - 1, 5).Put(entries, static_cast<int>(BitsOf(entries)));
    setup.Put(0, 4);
  }
  // One unused time transform; one floor 1 without partitions over 2^7 positions.
  setup.Put(0, 6).Put(0, 16);
  setup.Put(0, 6).Put(1, 16).Put(0, 5).Put(0, 2).Put(7, 4);
  // One residue 0 of nothing, classified by book 0.
  setup.Put(0, 6).Put(0, 16).Put(0, 24).Put(0, 24).Put(0, 24).Put(0, 6).Put(0, 8).Put(0, 3).Put(0, 1);
  // One mapping of one submap, without coupling; one mode of short blocks; framing.
  setup.Put(0, 6).Put(0, 16).Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 8).Put(0, 8).Put(0, 8);
  setup.Put(0, 6).Put(0, 1).Put(0, 16).Put(0, 16).Put(0, 8);
  setup.Put(1, 1);

  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(spec.serial));
  std::string out;
  ogg_page page;
  // The identification header is flushed alone as the first page, carrying the beginning-of-stream
  // flag.
  PutPacket(stream, identification.Bytes(), 0, true, false);
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
  PutPacket(stream, comment.Bytes(), 0, false, false);
  PutPacket(stream, setup.Bytes(), 0, false, false);
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
  // Short blocks whose one channel is unused: each after the first gives 128 samples.
  constexpr uint32_t kBlockSamples = 128;
  // One block more than the samples need, since the first block yields nothing: 1000 samples take
  // 8 blocks plus 1, and 0 samples take one packet.
  const uint32_t blocks = (spec.samples + kBlockSamples - 1) / kBlockSamples + 1;
  // Each packet is one zero byte: an audio packet in the only mode, whose floor flag marks the
  // channel unused. Granules run 0, 128, … and are capped at spec.samples, so the last packet,
  // flagged end of stream, trims the output to that length.
  for (uint32_t block = 0; block < blocks; ++block)
    PutPacket(stream, std::string(1, '\0'), std::min(block * kBlockSamples, spec.samples), false,
              block == blocks - 1);
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
  ogg_stream_clear(&stream);
  return out;
}

std::string VorbisWithBooks(uint32_t books, uint32_t lengthBits, uint16_t dimensions,
                            const std::string& vendor) {
  SilentVorbis spec;
  spec.books = books;
  spec.lengthBits = lengthBits;
  spec.dimensions = dimensions;
  spec.vendor = vendor;
  return MakeSilentVorbis(spec);
}

std::string WithStreamSerial(const std::string& file, uint32_t serial) {
  std::string out;
  // Pages are walked by their 27-byte header, where byte 26 is the segment count and the lacing
  // values that follow sum to the body size. Fewer than 27 bytes left at the end are dropped.
  for (size_t at = 0; at + 27 <= file.size();) {
    const size_t headerSize = 27 + static_cast<uint8_t>(file[at + 26]);
    size_t size = headerSize;
    for (size_t i = 27; i < headerSize && at + i < file.size(); ++i)
      size += static_cast<uint8_t>(file[at + i]);
    std::string page = file.substr(at, size);
    at += size;
    // A page cut short within its header or lacing table ends the output unchanged.
    if (page.size() < headerSize) return out + page;
    // Bytes 14 to 17 hold the serial, little-endian; the CRC is then recomputed over the page as
    // it now stands.
    for (int i = 0; i < 4; ++i) page[14 + i] = static_cast<char>(serial >> (8 * i));
    ogg_page parts;
    parts.header = reinterpret_cast<unsigned char*>(&page[0]);
    parts.header_len = static_cast<long>(headerSize);
    parts.body = parts.header + headerSize;
    parts.body_len = static_cast<long>(page.size() - headerSize);
    ogg_page_checksum_set(&parts);
    out += page;
  }
  return out;
}

std::string DecodeVorbis(const std::string& file) {
  std::vector<uint8_t> piece(4096);
  std::string pcm;
  DecodeVorbisInPieces(
      file, piece, [&](size_t filled) { pcm.append(reinterpret_cast<const char*>(piece.data()), filled); });
  return pcm;
}

int64_t DecodeVorbisInPieces(const std::string& file, std::vector<uint8_t>& piece,
                             const std::function<void(size_t)>& sink) {
  Memory memory{&file};
  OggVorbis_File decoder;
  const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
  if (ov_open_callbacks(&memory, &decoder, nullptr, 0, callbacks) < 0) return -1;
  int64_t total = 0;
  for (;;) {
    size_t filled = 0;
    int bitstream = 0;
    long read = 0;
    // ov_read gives little-endian, 2-byte, signed samples and fills the piece over several calls
    // until it is full, the stream ends (0) or an error comes (negative).
    while (filled < piece.size() &&
           (read = ov_read(&decoder, reinterpret_cast<char*>(piece.data() + filled),
                           static_cast<int>(piece.size() - filled), 0, 2, 1, &bitstream)) > 0)
      filled += static_cast<size_t>(read);
    if (filled > 0) sink(filled);
    total += static_cast<int64_t>(filled);
    // A piece left short means the end or an error, so every byte has reached the sink and total
    // is their sum; -1 comes only when opening fails.
    if (filled < piece.size()) break;
  }
  ov_clear(&decoder);
  return total;
}

}  // namespace velmora::test
