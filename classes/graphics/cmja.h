// A frame animation (MJA): JPEG frames, each optionally paired with a grey JPEG that
// carries its alpha, played at a fixed frame rate into one surface.
//
// The file is "MJA", a flags byte (bit 0: every frame has an alpha picture), the
// frames per second as an unsigned 32-bit number and then the frames back to back:
// the picture's byte count and bytes, and with bit 0 the alpha picture's count and
// bytes (all numbers little-endian). Opening reads only the frame table; every update
// decodes the frame due at the elapsed time into the target surface.
//
// A frame is decoded with the limits of CJpg::Decode: one that the target cannot take
// or whose scans pass the bound is refused before it is decoded, and the target keeps
// the frame it showed.
//
// A damaged file fails to open: every size in the frame table is checked against the
// bytes the file really holds before anything is allocated, and a file without frames
// or with a frame rate of 0 is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/graphics/cjpg.h"
#include "classes/graphics/isurface.h"

namespace velmora {

class CMja {
 public:
  // One entry of the frame table; the alpha picture starts 4 bytes after the image.
  struct CAddress {
    uint32_t imageOffset = 0;
    uint32_t imageSize = 0;
    uint32_t alphaSize = 0;
  };

  CMja();
  virtual ~CMja();

  // Reads the frame table of `file` and shows frame 0 in `target` (not owned; it must
  // outlive the player's use). True on failure; the player is then stopped.
  virtual bool Open(ISurface* target, std::shared_ptr<CFile> file, bool loop);
  // The first update starts the clock; every later one decodes the frame due now.
  virtual void Update();
  // True from a successful open until a non-looping animation reaches its last frame.
  virtual bool IsPlaying() const { return frameDuration_ != 0; }
  // Decodes one frame into the target. True on failure.
  bool DecodeFrame(size_t index);

  const std::vector<CAddress>& GetFrames() const { return frames_; }
  // Milliseconds per frame; 0 while stopped.
  float GetFrameDuration() const { return frameDuration_; }

 private:
  CMja(const CMja&) = delete;
  CMja& operator=(const CMja&) = delete;

  bool ReadFrameTable();
  void Stop();

  std::shared_ptr<CJpg> decoder_;
  ISurface* target_ = nullptr;
  std::shared_ptr<CFile> file_;
  int32_t flags_ = 0;
  std::vector<CAddress> frames_;
  bool loop_ = false;
  uint32_t startTime_ = 0;  // 0: not started
  float frameDuration_ = 0;
  std::unique_ptr<uint8_t[]> imageBuffer_;
  std::unique_ptr<uint8_t[]> alphaBuffer_;
};

}  // namespace velmora
