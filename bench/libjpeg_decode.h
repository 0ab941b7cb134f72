// libjpeg's own decode, the baseline of the picture benchmarks: the file's bytes into a
// plain buffer of four bytes a pixel, blue first, with the settings of the engine's
// JPEG reader.
#pragma once

#include "tests/support/image_writers.h"

namespace velmora::bench {

void LibjpegDecode(const test::Bytes& file, test::Bytes& out);

}  // namespace velmora::bench
