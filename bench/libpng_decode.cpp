/*
 * Decodes a PNG held in memory into `out` with libpng, rows laid end to end in blue-first order. A
 * small reader struct tracks the read position, and libpng pulls bytes from it through
 * ReadPngBytes.
 */
#include "bench/libpng_decode.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::bench {
namespace {

struct PngReader {
  const test::Bytes* file;
  size_t at;
};

void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // A read past the end raises png_error, which longjmps to the setjmp in LibpngDecode.
  if (reader->at + length > reader->file->size()) png_error(png, "short");
  std::memcpy(data, reader->file->data() + reader->at, length);
  reader->at += length;
}

}  // namespace

void LibpngDecode(const test::Bytes& file, test::Bytes& out) {
  PngReader reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Any libpng error lands here and aborts the process.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_read_fn(png, &reader, &ReadPngBytes);
  png_read_info(png, info);
  png_set_bgr(png);
  // Updating the info after png_set_bgr keeps the row size in step with the requested transforms.
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  out.resize(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace velmora::bench
