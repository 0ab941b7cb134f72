// libpng's own decode, the baseline of the PNG benchmarks: the file's bytes into a plain
// buffer with the loader's conversions (blue first, four bytes a pixel for the files the
// benchmarks read).
#pragma once

#include "tests/support/image_writers.h"

namespace velmora::bench {

void LibpngDecode(const test::Bytes& file, test::Bytes& out);

}  // namespace velmora::bench
