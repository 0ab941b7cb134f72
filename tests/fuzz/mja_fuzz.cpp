// Any bytes as a frame-animation file: the player opens it or fails cleanly, and an
// opened one decodes each of its frames (a few at most) without reading past the file,
// each frame's work and memory within a small multiple of its picture, a frame the
// surface cannot take refused before it is decoded, its alpha picture too
// (picture_work_checks.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/graphics/cmja.h"
#include "picture_work_checks.h"
#include "tests/fuzz/reached.h"
#include "tests/support/memory_file.h"

namespace {

constexpr const char* kTarget = "mja_fuzz";

// The scans of a frame that was decoded, its picture and its alpha picture.
void CheckFrameWork(const std::vector<uint8_t>& bytes, const velmora::CMja::CAddress& frame, bool withAlpha) {
  velmora::fuzz::CheckJpegScanWork(kTarget, bytes.data() + frame.imageOffset, frame.imageSize);
  if (withAlpha && frame.alphaSize > 0)
    velmora::fuzz::CheckJpegScanWork(kTarget, bytes.data() + frame.imageOffset + frame.imageSize + 4,
                                     frame.alphaSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied, so that a read past the input's end is a read past a heap block.
  const std::vector<uint8_t> bytes(data, data + size);
  velmora::fuzz::MarkReached();
  const bool withAlpha = size > 3 && (bytes[3] & 1) != 0;
  // The player keeps the frame table and a buffer for the largest picture and alpha
  // picture, each within the file's size.
  const int64_t kept = 8 * static_cast<int64_t>(size);
  for (bool loop : {false, true}) {
    velmora::fuzz::LimitedSurface surface;
    velmora::CMja player;
    int64_t largest = 0;
    velmora::fuzz::PictureMemoryCheck memory(kTarget);
    if (player.Open(&surface, std::make_shared<velmora::test::MemoryFile>(bytes), loop)) {
      velmora::fuzz::CheckRefusedBeforeDecoding(kTarget, surface);
      continue;
    }
    largest = std::max(largest, surface.MadeBytes());
    const size_t frames = std::min<size_t>(player.GetFrames().size(), 4);
    for (size_t i = 0; i < frames; ++i) {
      if (!player.DecodeFrame(i)) CheckFrameWork(bytes, player.GetFrames()[i], withAlpha);
      largest = std::max(largest, surface.MadeBytes());
    }
    player.Update();
    player.Update();
    largest = std::max(largest, surface.MadeBytes());
    memory.Check(largest, kept);
    velmora::fuzz::CheckRefusedBeforeDecoding(kTarget, surface);
  }
  return 0;
}
