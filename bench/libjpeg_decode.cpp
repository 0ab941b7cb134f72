/*
 * Decodes a JPEG held in memory into `out`, four bytes a pixel in BGRA order, writing each
 * scanline straight into its place in the buffer.
 */
#include "bench/libjpeg_decode.h"

#include <cstddef>
#include <cstdio>

// After the declarations of FILE and size_t, which it uses.
#include <jpeglib.h>

namespace velmora::bench {

void LibjpegDecode(const test::Bytes& file, test::Bytes& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  // The fast integer DCT and plain upsampling trade exactness for speed, and the extended BGRA
  // colour space supplies the fourth byte.
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // Sized only after jpeg_start_decompress, which fixes the output dimensions.
  out.resize(size_t(info.output_width) * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.data() + size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

}  // namespace velmora::bench
