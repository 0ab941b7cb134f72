// Any bytes as a frame-animation file: the player opens it or fails cleanly, and an
// opened one decodes each of its frames (a few at most) without reading past the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/cmja.h"
#include "classes/graphics/csurface.h"
#include "tests/fuzz/reached.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied, so that a read past the input's end is a read past a heap block.
  const std::vector<uint8_t> bytes(data, data + size);
  velmora::CSurface surface;
  velmora::fuzz::MarkReached();
  for (bool loop : {false, true}) {
    velmora::CMja player;
    if (player.Open(&surface, std::make_shared<velmora::test::MemoryFile>(bytes), loop)) continue;
    const size_t frames = std::min<size_t>(player.GetFrames().size(), 4);
    for (size_t i = 0; i < frames; ++i) player.DecodeFrame(i);
    player.Update();
    player.Update();
  }
  return 0;
}
