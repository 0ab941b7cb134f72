/*
 * Keeps every drawn glyph by CGlyphKey, each entry pointing at its page. Pages sit in a list
 * ordered by last use and are indexed by surface. Find makes or touches a place. Fill records the
 * cell, counts a new page's bytes and evicts from the back while over the limit. NewPage gives
 * atlases a recycled spare or a new cleared surface. Release removes everything one factory made.
 */
#include "classes/font/cglyphcache.h"

#include <algorithm>
#include <functional>
#include <string>

namespace velmora {

CGlyphCache& CGlyphCache::Get() {
  // Never destroyed: pages may be textures of a device that is gone by the time static
  // objects are torn down.
  static CGlyphCache* cache = new CGlyphCache();
  return *cache;
}

size_t CGlyphCache::KeyHash::operator()(const CFontRenderer::CGlyphKey& key) const {
  size_t hash = key.faceHash;
  for (uint32_t part : {key.packed, key.textColour, key.shadowColour, key.outlineColour})
    hash = (hash ^ part) * 0x100000001B3ull;
  return hash ^ (hash >> 29);
}

std::pair<CGlyphCache::Place, bool> CGlyphCache::Find(const CFontRenderer::CGlyphKey& key) {
  auto [place, added] = glyphs_.try_emplace(key);
  // A hit moves its page to the front so it is evicted last; a new place has no page yet.
  if (!added && place->second.page != pages_.begin())
    pages_.splice(pages_.begin(), pages_, place->second.page);
  // The flag is true for a hit, the inverse of try_emplace's.
  return {place, !added};
}

CGlyphCache::PageList::iterator CGlyphCache::PageOf(const std::shared_ptr<ISurface>& surface,
                                                    ISurfaceFactory& factory) {
  // A page seen before is only touched; the first cell on a page adds it at the front and counts
  // its bytes once.
  auto known = pageIndex_.find(surface.get());
  if (known != pageIndex_.end()) {
    pages_.splice(pages_.begin(), pages_, known->second);
    return known->second;
  }
  Page page;
  page.surface = surface;
  page.factory = &factory;
  // From the size: a texture has a pitch only while it is locked.
  page.bytes = surface->GetSize();
  pages_.push_front(std::move(page));
  pageIndex_.emplace(surface.get(), pages_.begin());
  bytes_ += pages_.front().bytes;
  return pages_.begin();
}

void CGlyphCache::Fill(Place place, const CFontRenderer::CClippedSurface& cell, ISurfaceFactory& factory) {
  PageList::iterator page = PageOf(cell.GetSurface(), factory);
  place->second.cell = cell;
  place->second.page = page;
  // The pointer is to the map's own key, which stays put across rehashing because unordered_map
  // never moves its nodes.
  page->keys.push_back(&place->first);
  // The page just filled is kept, so the glyph just cached is not evicted at once.
  if (bytes_ > CFontRenderer::kGlyphCacheLimitBytes) Evict(page);
}

bool CGlyphCache::IsFilling(const ISurface* surface) const {
  for (const auto& [sizeClass, atlas] : atlases_)
    if (atlas->GetCurrentPage().get() == surface) return true;
  return false;
}

void CGlyphCache::Evict(PageList::iterator keep) {
  // Walks from the least recently used end and stops as soon as the bytes fall to the limit or the
  // list runs out.
  for (auto page = pages_.end(); bytes_ > CFontRenderer::kGlyphCacheLimitBytes && page != pages_.begin();) {
    --page;
    // The kept page and any page an atlas is still packing stay, so eviction can end over the
    // limit when only those remain.
    if (page == keep || IsFilling(page->surface.get())) continue;
    // A copy: the key to erase by must not be the one inside the entry erased.
    for (const CFontRenderer::CGlyphKey* key : page->keys) glyphs_.erase(CFontRenderer::CGlyphKey(*key));
    bytes_ -= page->bytes;
    pageIndex_.erase(page->surface.get());
    const bool pageSized = page->surface->GetWidth() == CFontRenderer::kPageSize &&
                           page->surface->GetHeight() == CFontRenderer::kPageSize;
    // Only a page-sized surface that nothing else holds becomes a spare, so no handed-out glyph is
    // cleared; large cells are never recycled.
    if (pageSized && page->surface.use_count() == 1 && spares_.size() < kSparePages) {
      page->keys.clear();
      spares_.push_back(std::move(*page));
    }
    // erase returns the following page, which the next decrement steps back from.
    page = pages_.erase(page);
  }
}

std::shared_ptr<ISurface> CGlyphCache::NewPage(ISurfaceFactory& factory) {
  // Takes the first spare of the same factory; if its rows cannot be reached, it is discarded and
  // a new surface is made without trying another spare.
  for (auto spare = spares_.begin(); spare != spares_.end(); ++spare) {
    if (spare->factory != &factory) continue;
    std::shared_ptr<ISurface> surface = std::move(spare->surface);
    spares_.erase(spare);
    surface->Lock();
    const bool reachable = surface->GetRow(0) != nullptr;
    if (reachable) surface->Clear();
    surface->Unlock();
    if (reachable) return surface;
    break;
  }
  return MakeClearSurface(factory, CFontRenderer::kPageSize, CFontRenderer::kPageSize);
}

CFontRenderer::CAtlas& CGlyphCache::Atlas(int32_t sizeClass) {
  std::unique_ptr<CFontRenderer::CAtlas>& atlas = atlases_[sizeClass];
  if (!atlas) atlas = std::make_unique<CFontRenderer::CAtlas>(*this);
  return *atlas;
}

CFontRenderer::CCacheStatistics CGlyphCache::Statistics() const {
  CFontRenderer::CCacheStatistics statistics;
  statistics.glyphs = glyphs_.size();
  statistics.pages = pages_.size();
  statistics.bytes = bytes_;
  return statistics;
}

void CGlyphCache::Release(const ISurfaceFactory& factory) {
  for (auto page = pages_.begin(); page != pages_.end();) {
    if (page->factory != &factory) {
      ++page;
      continue;
    }
    // Keys are copied before erasing, as in Evict.
    for (const CFontRenderer::CGlyphKey* key : page->keys) glyphs_.erase(CFontRenderer::CGlyphKey(*key));
    bytes_ -= page->bytes;
    pageIndex_.erase(page->surface.get());
    page = pages_.erase(page);
  }
  spares_.erase(std::remove_if(spares_.begin(), spares_.end(),
                               [&factory](const Page& spare) { return spare.factory == &factory; }),
                spares_.end());
  // Atlases let go of their page too, or the next cell would land on a surface of the released
  // factory.
  for (auto& [sizeClass, atlas] : atlases_) atlas->Forget(factory);
}

}  // namespace velmora
