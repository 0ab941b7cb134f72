#include "tests/support/jpeg_decoder_scans.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

namespace velmora::test {
namespace {

struct Trap {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void Fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

uint64_t ScanBlocks(const jpeg_decompress_struct& info) {
  uint64_t blocks = 0;
  for (int i = 0; i < info.comps_in_scan; ++i)
    blocks += uint64_t{info.cur_comp_info[i]->width_in_blocks} * info.cur_comp_info[i]->height_in_blocks;
  return blocks;
}

// Below the jump target in a frame of its own, as the engine's decoder is.
[[gnu::noinline]] void ReadScans(jpeg_decompress_struct& info, uint64_t maxPasses,
                                 JpegDecoderScans& counted) {
  jpeg_read_header(&info, TRUE);
  for (int i = 0; i < info.num_components; ++i)
    counted.pictureBlocks += uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
  // In buffered mode the input is read by the calls below, one row of blocks or one
  // marker at a time, and nothing is output.
  info.buffered_image = TRUE;
  jpeg_start_decompress(&info);
  counted.started = true;
  int seen = 0;
  while (!jpeg_input_complete(&info)) {
    if (info.input_scan_number != seen) {
      seen = info.input_scan_number;
      ++counted.scans;
      counted.scanBlocks += ScanBlocks(info);
      if (counted.scanBlocks > counted.pictureBlocks * maxPasses) return;
    }
    const int status = jpeg_consume_input(&info);
    if (status == JPEG_SUSPENDED || status == JPEG_REACHED_EOI) return;
  }
}

}  // namespace

JpegDecoderScans CountScansAsDecoded(const uint8_t* data, size_t size, uint64_t maxPasses) {
  JpegDecoderScans counted;
  Trap trap;
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = &Fail;
  trap.manager.emit_message = &Quiet;
  if (setjmp(trap.jump) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    ReadScans(info, maxPasses, counted);
  }
  jpeg_destroy_decompress(&info);
  return counted;
}

}  // namespace velmora::test
