#include "tests/support/hostile_pictures.h"

#include <zlib.h>

#include <boost/crc.hpp>
#include <stdexcept>

namespace velmora::test {
namespace {

void PutBig32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void AppendBig16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

// A JPEG marker segment: the marker, its length (which counts itself) and the data.
void AppendSegment(Bytes& bytes, uint8_t marker, const Bytes& data) {
  bytes.push_back(0xFF);
  bytes.push_back(marker);
  AppendBig16(bytes, static_cast<uint16_t>(data.size() + 2));
  bytes.insert(bytes.end(), data.begin(), data.end());
}

// A Huffman table whose one code, one bit long, stands for `symbol`.
Bytes OneCodeTable(uint8_t tableClass, uint8_t symbol) {
  Bytes table{static_cast<uint8_t>(tableClass << 4), 1};
  table.resize(1 + 16, 0);
  table.push_back(symbol);
  return table;
}

// The start of a one-component JPEG of flat quantisation, up to and with its frame
// header of marker `frameMarker`.
Bytes GreyJpegHead(uint8_t frameMarker, uint16_t width, uint16_t height) {
  Bytes bytes{0xFF, 0xD8};
  Bytes quantisation{0};
  quantisation.resize(1 + 64, 1);
  AppendSegment(bytes, 0xDB, quantisation);
  Bytes frame{8};
  AppendBig16(frame, height);
  AppendBig16(frame, width);
  frame.insert(frame.end(), {1, 1, 0x11, 0});  // one component, no subsampling
  AppendSegment(bytes, frameMarker, frame);
  return bytes;
}

void AppendBig32(Bytes& bytes, uint32_t value) {
  AppendBig16(bytes, static_cast<uint16_t>(value >> 16));
  AppendBig16(bytes, static_cast<uint16_t>(value));
}

// A PNG chunk: its length, type, data and the checksum over type and data.
Bytes PngChunk(const char* type, const Bytes& data) {
  Bytes chunk;
  AppendBig32(chunk, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  boost::crc_32_type crc;
  crc.process_bytes(chunk.data() + 4, 4 + data.size());
  AppendBig32(chunk, crc.checksum());
  return chunk;
}

}  // namespace

Bytes PngWithLyingTextChunk(const std::string& chunkType) {
  PngPicture picture;
  picture.width = picture.height = 1;
  picture.colourType = 6;
  picture.rows = {0, 0, 0, 0};
  Bytes bytes = WritePng(picture);
  bytes.resize(8 + 25);  // the signature and the header chunk
  Bytes lie{0x60, 0x00, 0x00, 0x0A};
  lie.insert(lie.end(), chunkType.begin(), chunkType.end());
  for (char c : std::string("k\0abcdefgh", 10)) lie.push_back(static_cast<uint8_t>(c));
  bytes.insert(bytes.end(), lie.begin(), lie.end());
  return bytes;
}

Bytes PngClaimingRows(uint32_t width, uint32_t height, uint32_t rows) {
  PngPicture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(rows);
  picture.colourType = 6;
  picture.rows.assign(size_t{width} * 4 * rows, 0);
  Bytes bytes = WritePng(picture);
  // The header chunk: its length at 8, type at 12, data at 16 (height at 20), and
  // the checksum over its type and data at 29.
  PutBig32(bytes, 20, height);
  boost::crc_32_type crc;
  crc.process_bytes(bytes.data() + 12, 4 + 13);
  PutBig32(bytes, 29, crc.checksum());
  return bytes;
}

Bytes ZeroRowsPng(uint32_t width, uint32_t height) {
  // The rows, each a filter byte and four bytes a pixel, all zero, deflated a piece at a
  // time: the picture itself is never in memory.
  z_stream zip{};
  if (deflateInit(&zip, 9) != Z_OK) throw std::runtime_error("deflateInit");
  const Bytes zeros(size_t{1} << 20, 0);
  Bytes data;
  Bytes out(size_t{1} << 16);
  uint64_t left = (uint64_t{width} * 4 + 1) * height;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const uInt piece = static_cast<uInt>(left < zeros.size() ? left : zeros.size());
    zip.next_in = const_cast<Bytef*>(zeros.data());
    zip.avail_in = piece;
    left -= piece;
    do {
      zip.next_out = out.data();
      zip.avail_out = static_cast<uInt>(out.size());
      result = deflate(&zip, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      data.insert(data.end(), out.data(), zip.next_out);
    } while (zip.avail_out == 0 || (left == 0 && result != Z_STREAM_END));
  }
  deflateEnd(&zip);
  Bytes header;
  AppendBig32(header, width);
  AppendBig32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  Bytes bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& chunk : {PngChunk("IHDR", header), PngChunk("IDAT", data), PngChunk("IEND", {})})
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

Bytes JpegClaimingSize(uint16_t width, uint16_t height, JpegCoding coding, size_t dataBytes) {
  const bool progressive = coding == JpegCoding::kProgressive;
  if (coding == JpegCoding::kArithmetic) {
    // the default conditioning: no tables
    Bytes bytes = GreyJpegHead(0xC9, width, height);
    AppendSegment(bytes, 0xDA, {1, 1, 0x00, 0, 63, 0});
    bytes.insert(bytes.end(), dataBytes, 0);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
  }
  Bytes bytes = GreyJpegHead(progressive ? 0xC2 : 0xC0, width, height);
  AppendSegment(bytes, 0xC4, OneCodeTable(0, 0));  // every DC difference is 0
  if (progressive) {
    AppendSegment(bytes, 0xDA, {1, 1, 0x00, 0, 0, 0});  // the DC scan
  } else {
    AppendSegment(bytes, 0xC4, OneCodeTable(1, 0));  // every block ends at once
    AppendSegment(bytes, 0xDA, {1, 1, 0x00, 0, 63, 0});
  }
  bytes.insert(bytes.end(), dataBytes, 0);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

std::vector<JpegScanBand> UsualGreyScans() {
  return {{0, 0, 0, 1}, {1, 5, 0, 2}, {6, 63, 0, 2}, {1, 63, 2, 1}, {0, 0, 1, 0}, {1, 63, 1, 0}};
}

std::vector<JpegScanBand> RepeatedScans(int count) {
  std::vector<JpegScanBand> scans{{0, 0, 0, 0}};
  for (int i = 1; i < count; ++i) scans.push_back({1, 63, 0, 0});
  return scans;
}

Bytes ArithmeticGreyJpeg(uint16_t width, uint16_t height, const std::vector<JpegScanBand>& scans,
                         size_t dataBytes) {
  // progressive, arithmetic, default conditioning
  Bytes bytes = GreyJpegHead(0xCA, width, height);
  for (size_t i = 0; i < scans.size(); ++i) {
    const JpegScanBand& band = scans[i];
    AppendSegment(bytes, 0xDA,
                  {1, 1, 0x00, band.first, band.last, static_cast<uint8_t>(band.high << 4 | band.low)});
    if (i == 0) bytes.insert(bytes.end(), dataBytes, 0);
  }
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

Bytes WideScansJpeg() {
  return ArithmeticGreyJpeg(65496, 8192, UsualGreyScans(), 12000);
}

Bytes ManyScansJpeg() {
  return ArithmeticGreyJpeg(32768, 16384, RepeatedScans(100), 9000);
}

Bytes Deflated(const std::string& text) {
  uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), 9) != Z_OK)
    throw std::runtime_error("compress2");
  packed.resize(packedSize);
  return packed;
}

Bytes PngWithCompressedTexts(int chunks, size_t textBytes) {
  PngPicture picture;
  picture.width = picture.height = 4;
  picture.colourType = 6;
  picture.rows.assign(4 * 4 * 4, 0x80);
  const Bytes plain = WritePng(picture);
  const Bytes packed = Deflated(std::string(textBytes, 'a'));
  // The signature and the header chunk, then the texts, then the rest.
  const size_t afterHeader = 8 + 25;
  Bytes bytes(plain.begin(), plain.begin() + afterHeader);
  for (int i = 0; i < chunks; ++i) {
    const std::string keyword = "t" + std::to_string(i);
    Bytes data(keyword.begin(), keyword.end());
    data.insert(data.end(), {0, 0});  // the keyword's end and the compression method
    data.insert(data.end(), packed.begin(), packed.end());
    const Bytes chunk = PngChunk("zTXt", data);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  bytes.insert(bytes.end(), plain.begin() + afterHeader, plain.end());
  return bytes;
}

}  // namespace velmora::test
