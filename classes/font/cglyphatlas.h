// The atlas of one size class: packs glyph cells left to right in rows, top to bottom,
// into 512 x 512 pages of the active back-end's surfaces, with one free pixel after
// every cell and between rows. A cell larger than a page gets a surface of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "classes/font/cfontrenderer.h"

namespace velmora {

class CGlyphCache;

class CFontRenderer::CAtlas {
 public:
  // Pages of kPageSize x kPageSize come from `cache` (new or reused).
  explicit CAtlas(CGlyphCache& cache) : cache_(cache) {}
  virtual ~CAtlas() = default;

  // Reserves a cleared width x height cell, making pages with `factory`. Empty when a
  // surface cannot be made (the atlas then tries again at the next cell).
  CClippedSurface Allocate(int32_t width, int32_t height, ISurfaceFactory& factory);

  // The page cells go into now; empty before the first cell.
  const std::shared_ptr<ISurface>& GetCurrentPage() const { return page_; }
  // Lets go of the current page when `factory` made it: the next cell starts a page.
  void Forget(const ISurfaceFactory& factory);

 private:
  CGlyphCache& cache_;
  std::shared_ptr<ISurface> page_;
  const ISurfaceFactory* pageFactory_ = nullptr;
  int32_t rowHeight_ = 0;
  int32_t cursorX_ = 0;
  int32_t cursorY_ = 0;
};

// A new 32-bit surface with alpha of the given size, every byte 0; null when the
// factory or the surface fails or its rows cannot be reached.
std::shared_ptr<ISurface> MakeClearSurface(ISurfaceFactory& factory, int32_t width, int32_t height);

}  // namespace velmora
