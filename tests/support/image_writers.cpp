/*
 * Builds image files in memory for the loader tests. PNG goes through libpng, with a write
 * callback that appends to a byte vector and an error handler that throws. JPEG goes through
 * libjpeg's memory destination. Photoshop files are assembled by hand with big-endian Put16 and
 * Put32 and a PackBits encoder. Each writer returns the complete file bytes.
 */
#include "tests/support/image_writers.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <cstdlib>
#include <stdexcept>

namespace velmora::test {
namespace {

// libpng write callback: the io pointer is the Bytes vector that WritePng passes to
// png_set_write_fn, and every call appends the chunk bytes it receives.
void AppendToBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Throwing means this handler never returns to libpng, and WritePng's catch then frees the write
// structs before passing the error on.
void ThrowOnError(png_structp, png_const_charp message) {
  throw std::runtime_error(message);
}

// Big-endian, low 16 bits only: 0x1234 writes 0x12 then 0x34.
void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// High half first, so 0x12345678 writes 12 34 56 78.
void Put32(Bytes& out, uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

void PutBytes(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// One plane, with its compression word: raw, or PackBits with the row counts first.
Bytes EncodePlane(const Bytes& plane, int32_t width, int32_t height, bool packBits, bool withCompression) {
  Bytes out;
  // The compression word is 1 for PackBits and 0 for raw, and appears only when withCompression is
  // set.
  if (withCompression) Put16(out, packBits ? 1 : 0);
  if (!packBits) {
    out.insert(out.end(), plane.begin(), plane.end());
    return out;
  }
  // Every row is encoded first because all the 16-bit row byte counts come before any row data;
  // row y starts at y * width in the plane.
  std::vector<Bytes> rows;
  for (int32_t y = 0; y < height; ++y)
    rows.push_back(PackBits(plane.data() + size_t(y) * width, size_t(width)));
  for (const Bytes& row : rows) Put16(out, static_cast<uint32_t>(row.size()));
  for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

}  // namespace

// Colour type 0 has one sample per pixel and type 2 has three, at depth 8; for example, 4 x 2 RGB
// fills 24 bytes with value.
std::string FlatPng(int width, int height, bool grey, uint8_t value) {
  PngPicture png;
  png.width = width;
  png.height = height;
  png.colourType = grey ? 0 : 2;
  png.rows.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * (grey ? 1 : 3), value);
  const Bytes bytes = WritePng(png);
  return std::string(bytes.begin(), bytes.end());
}

Bytes WritePng(const PngPicture& picture) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ThrowOnError, nullptr);
  png_infop info = png_create_info_struct(png);
  // Every libpng call after the structs are created sits inside the try, so an exception from
  // ThrowOnError cannot leak them.
  try {
    png_set_write_fn(png, &out, &AppendToBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!picture.palette.empty()) {
      std::vector<png_color> colours;
      for (const auto& entry : picture.palette) colours.push_back(png_color{entry[0], entry[1], entry[2]});
      png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    // The transparent colour argument is null, so only the palette alpha entries are written.
    if (!picture.transparency.empty())
      png_set_tRNS(png, info, picture.transparency.data(), static_cast<int>(picture.transparency.size()),
                   nullptr);
    std::vector<png_text> texts;
    for (const auto& [key, text] : picture.texts) {
      // Indexed by the TextChunk enum, whose order must match: tEXt, zTXt, iTXt uncompressed, iTXt
      // compressed.
      static const int kCompression[] = {PNG_TEXT_COMPRESSION_NONE, PNG_TEXT_COMPRESSION_zTXt,
                                         PNG_ITXT_COMPRESSION_NONE, PNG_ITXT_COMPRESSION_zTXt};
      png_text chunk{};
      chunk.compression = kCompression[static_cast<int>(picture.textChunk)];
      // The key and text pointers point into picture.texts, which lives for the whole call.
      chunk.key = const_cast<char*>(key.c_str());
      chunk.text = const_cast<char*>(text.c_str());
      texts.push_back(chunk);
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // libpng derives the row size from width, depth and colour type: 4 RGBA pixels at depth 8 take
    // 16 bytes. picture.rows must therefore hold height times this.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y)
      rows.push_back(const_cast<png_bytep>(picture.rows.data()) + y * rowBytes);
    png_write_image(png, rows.data());
    // Finishes the file after the image data, ending it with the IEND chunk.
    png_write_end(png, info);
  } catch (...) {
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes WriteJpeg(int width, int height, int components, const Bytes& pixels, int quality) {
  JpegOptions options;
  options.quality = quality;
  return WriteJpeg(width, height, components, pixels, options);
}

// This uses libjpeg's standard error manager, which ends the process on an encoder error instead
// of throwing.
Bytes WriteJpeg(int width, int height, int components, const Bytes& pixels, const JpegOptions& options) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // libjpeg allocates the buffer and sets its size by the time compression finishes; it is copied
  // out, then freed with std::free after the destroy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so they must follow it. The quality and progression set
  // afterwards override them, and TRUE limits the quantizer values to the baseline range.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  // Sampling factors of 1 on every component keep chroma at full resolution instead of the default
  // subsampling.
  for (int i = 0; i < info.num_components; ++i)
    info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&info);
  info.arith_code = options.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Pixels are interleaved, so row y starts at y * width * components.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + size_t(info.next_scanline) * width * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// A repeat header is 257 - run, which read as a signed byte n repeats 1 - n times: run 3 gives 254
// (-2), and run 128 gives 129. A literal header is length - 1. For 5 5 5 7 8 the output is 254 5 1
// 7 8.
Bytes PackBits(const uint8_t* values, size_t count) {
  Bytes out;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && values[i + run] == values[i]) ++run;
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(values[i]);
      i += run;
      continue;
    }
    size_t start = i, length = 0;
    while (i < count && length < 128) {
      // A literal stops before three equal bytes so they become a repeat; pairs stay literal.
      if (i + 2 < count && values[i] == values[i + 1] && values[i] == values[i + 2]) break;
      ++i, ++length;
    }
    out.push_back(static_cast<uint8_t>(length - 1));
    out.insert(out.end(), values + start, values + start + length);
  }
  return out;
}

// The header holds the signature, version 1, six reserved zeros, the channel count, then height
// before width, depth and colour mode.
Bytes WritePsd(const PsdDocument& document) {
  Bytes out;
  PutBytes(out, "8BPS");
  Put16(out, 1);
  out.insert(out.end(), 6, 0);
  Put16(out, document.channels);
  Put32(out, static_cast<uint32_t>(document.height));
  Put32(out, static_cast<uint32_t>(document.width));
  Put16(out, document.depth);
  Put16(out, document.mode);
  Put32(out, 0);  // colour-mode data
  // The image resources are a length of 4 followed by those four bytes.
  Put32(out, 4);  // image resources: one meaningless word
  Put32(out, 0x12345678);

  Bytes section;
  // With emptyLayerSection set, only a section length of 0 is written.
  if (!document.emptyLayerSection) {
    Bytes records, channelData;
    for (const PsdLayer& layer : document.layers) {
      Put32(records, static_cast<uint32_t>(layer.top));
      Put32(records, static_cast<uint32_t>(layer.left));
      Put32(records, static_cast<uint32_t>(layer.bottom));
      Put32(records, static_cast<uint32_t>(layer.right));
      Put16(records, static_cast<uint32_t>(layer.channels.size()));
      // Every channel plane must hold (right - left) x (bottom - top) values.
      const int32_t width = layer.right - layer.left, height = layer.bottom - layer.top;
      for (const PsdChannel& channel : layer.channels) {
        // Channel data is gathered apart because every layer record comes before any channel data.
        // Each record gives a channel's id and its encoded length, compression word included.
        Bytes data = EncodePlane(channel.plane, width, height, layer.packBits, true);
        Put16(records, static_cast<uint16_t>(channel.id));
        Put32(records, static_cast<uint32_t>(data.size()));
        channelData.insert(channelData.end(), data.begin(), data.end());
      }
      PutBytes(records, "8BIM");
      PutBytes(records, layer.blendKey);
      records.push_back(layer.opacity);
      records.insert(records.end(), {0, 0, 0});
      // The extra data holds the mask block with its length, empty blending ranges, and a Pascal
      // name padded so that 1 + length is a multiple of 4: the name "ab" gets one zero byte.
      Bytes extra;
      Put32(extra, static_cast<uint32_t>(layer.maskData.size()));
      extra.insert(extra.end(), layer.maskData.begin(), layer.maskData.end());
      Put32(extra, 0);  // blending ranges
      extra.push_back(static_cast<uint8_t>(layer.name.size()));
      PutBytes(extra, layer.name);
      extra.insert(extra.end(), (4 - (1 + layer.name.size()) % 4) % 4, 0);  // name padded to 4
      if (layer.extraInfo) {
        PutBytes(extra, "8BIMluni");
        Put32(extra, 4);
        Put32(extra, 0);
      }
      Put32(records, static_cast<uint32_t>(extra.size()));
      records.insert(records.end(), extra.begin(), extra.end());
    }
    Bytes info;
    const size_t count = document.layers.size();
    // A negative count is stored as a 16-bit two's complement: two layers become 0xFFFE.
    Put16(info, static_cast<uint16_t>(document.negativeLayerCount ? -static_cast<int>(count) : int(count)));
    info.insert(info.end(), records.begin(), records.end());
    info.insert(info.end(), channelData.begin(), channelData.end());
    Put32(section, static_cast<uint32_t>(info.size()));
    section.insert(section.end(), info.begin(), info.end());
    Put32(section, 0);  // global layer mask information
  }
  Put32(out, static_cast<uint32_t>(section.size()));
  out.insert(out.end(), section.begin(), section.end());

  // The merged image has one compression word for all channels. With PackBits, the channels x
  // height row counts come first, then every row, plane by plane.
  Put16(out, document.packBits ? 1 : 0);
  if (!document.packBits) {
    for (const Bytes& plane : document.merged) out.insert(out.end(), plane.begin(), plane.end());
    return out;
  }
  std::vector<Bytes> rows;
  for (const Bytes& plane : document.merged)
    for (int32_t y = 0; y < document.height; ++y)
      rows.push_back(PackBits(plane.data() + size_t(y) * document.width, size_t(document.width)));
  for (const Bytes& row : rows) Put16(out, static_cast<uint32_t>(row.size()));
  for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

}  // namespace velmora::test
