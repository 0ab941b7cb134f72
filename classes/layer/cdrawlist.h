// The image layers one frame draws, in order, with everything that decides their
// pixels: the world matrix, the opacity, the picture, the mask, the blend mode, the
// clip and the colour key.
//
// Every pixel the stage shows comes from an image layer's drawing hook. While a list
// records, the hooks add themselves to it instead of drawing, so that the stage can
// walk its tree as always, compare the frame with the one it showed last and draw (by
// replaying the list) only when they differ: a waiting game draws nothing. A layer
// whose picture or shape changed since it was drawn (the image dirty bit) always
// counts as a difference. Pixels written into a picture in place are not seen here;
// classes/graphics/screenchanges.h says how their writers report them.
//
// Entries hold plain pointers: a list is replayed at once after it recorded, while
// nothing it names can go, and a list kept from an earlier frame is only compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "classes/geometry/cmatrix2d.h"

namespace velmora {

class CLayer;
class ISurface;

class CDrawList {
 public:
  CDrawList() = default;
  CDrawList(const CDrawList&) = delete;
  CDrawList& operator=(const CDrawList&) = delete;
  ~CDrawList();

  // Empties the list and makes it the one the hooks add to while the object lives;
  // `cleared` tells that the frame starts from a cleared screen.
  class CRecording {
   public:
    CRecording(CDrawList& list, bool cleared);
    ~CRecording();
    CRecording(const CRecording&) = delete;
    CRecording& operator=(const CRecording&) = delete;

   private:
    CDrawList& list_;
  };

  // Called by a layer's drawing hook: true when the draw was taken into the recording
  // list (the hook then draws nothing now).
  static bool Take(CLayer& layer, const CMatrix2D& world, float alpha, int32_t dirty);
  // Draws every entry in order.
  void Replay() const;

  // The two frames would not show the same pixels.
  bool DiffersFrom(const CDrawList& shown) const;
  // Forgets what the list held: it differs from every frame.
  void Forget();
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    CLayer* layer;
    CMatrix2D world;
    float alpha;
    int32_t dirty;
    const ISurface* surface;
    const ISurface* mask;
    int32_t blendMode;
    int32_t colorKey;
    int32_t clip[4];  // x, y, right, bottom

    bool SameLook(const Entry& other) const;
  };

  static CDrawList* recording_;
  std::vector<Entry> entries_;
  bool cleared_ = false;
  bool valid_ = false;
};

}  // namespace velmora
