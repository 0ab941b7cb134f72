/*
 * Packs glyph cells into shared pages for the glyph cache's atlases. Allocate moves a cursor along
 * the current row and starts a new row when the width no longer fits. It asks the cache for a
 * fresh page when the page is full, missing, or made by another factory. Forget drops the current
 * page of a released factory.
 */
#include "classes/font/cglyphatlas.h"

#include <algorithm>

#include "classes/font/cglyphcache.h"

namespace velmora {

std::shared_ptr<ISurface> MakeClearSurface(ISurfaceFactory& factory, int32_t width, int32_t height) {
  std::shared_ptr<ISurface> surface = factory.Create();
  if (!surface || surface->Init(width, height, ISurface::PIXEL_A8R8G8B8, ISurface::FLAG_CLEARED))
    return nullptr;
  surface->Lock();
  const bool reachable = surface->GetRow(0) != nullptr;
  surface->Unlock();
  return reachable ? surface : nullptr;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::Allocate(int32_t width, int32_t height,
                                                               ISurfaceFactory& factory) {
  if (width > kPageSize || height > kPageSize) {
    std::shared_ptr<ISurface> own = MakeClearSurface(factory, width, height);
    if (!own) return CClippedSurface();
    return CClippedSurface(own, CRect(0, 0, width, height, true));
  }
  // A cursor at 500 with a 20-wide cell passes 512, so the next row starts rowHeight_ + 1 below.
  if (cursorX_ + width > kPageSize) {
    cursorX_ = 0;
    cursorY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  // A cell must lie on a surface of the asking back-end.
  if (!page_ || pageFactory_ != &factory || cursorY_ + height > kPageSize) {
    page_ = cache_.NewPage(factory);
    pageFactory_ = &factory;
    cursorX_ = 0;
    cursorY_ = 0;
    rowHeight_ = 0;
    if (!page_) return CClippedSurface();
  }
  // The row's height is its tallest cell, so the next row clears every cell in it.
  rowHeight_ = std::max(rowHeight_, height);
  CClippedSurface cell(page_, CRect(cursorX_, cursorY_, width, height, true));
  cursorX_ += width + 1;
  return cell;
}

void CFontRenderer::CAtlas::Forget(const ISurfaceFactory& factory) {
  if (pageFactory_ != &factory) return;
  page_.reset();
  pageFactory_ = nullptr;
}

}  // namespace velmora
