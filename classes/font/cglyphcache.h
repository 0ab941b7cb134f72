// The process-wide tables behind every glyph renderer: the drawn glyphs by key, the
// atlas of each size class, and the pages in order of last use, bounded in bytes.
// Game thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classes/font/cfontrenderer.h"
#include "classes/font/cglyphatlas.h"

namespace velmora {

class CGlyphCache {
  struct Page {
    std::shared_ptr<ISurface> surface;
    ISurfaceFactory* factory = nullptr;
    int64_t bytes = 0;
    std::vector<const CFontRenderer::CGlyphKey*> keys;  // the cached glyphs in it
  };
  using PageList = std::list<Page>;
  struct Entry {
    CFontRenderer::CClippedSurface cell;
    PageList::iterator page;
  };
  struct KeyHash {
    size_t operator()(const CFontRenderer::CGlyphKey& key) const;
  };
  using GlyphMap = std::unordered_map<CFontRenderer::CGlyphKey, Entry, KeyHash>;

 public:
  using Place = GlyphMap::iterator;

  static CGlyphCache& Get();

  // The place of `key`, and whether it holds the glyph already (its page then becomes
  // the most recently used). A new place is filled with Fill or given back with Drop
  // before anything else is put into the cache.
  std::pair<Place, bool> Find(const CFontRenderer::CGlyphKey& key);
  static const CFontRenderer::CClippedSurface& CellAt(Place place) { return place->second.cell; }
  // Caches a glyph drawn on a surface of `factory` in a new place; then drops least
  // recently used pages while the pages pass the limit.
  void Fill(Place place, const CFontRenderer::CClippedSurface& cell, ISurfaceFactory& factory);
  void Drop(Place place) { glyphs_.erase(place); }

  // The atlas of a size class, made on first use.
  CFontRenderer::CAtlas& Atlas(int32_t sizeClass);
  // A cleared page for an atlas: a dropped page of the same factory that nothing else
  // holds when there is one (its memory is mapped already, which a new page's is not),
  // else a new one. Null when no page can be made.
  std::shared_ptr<ISurface> NewPage(ISurfaceFactory& factory);

  CFontRenderer::CCacheStatistics Statistics() const;
  // Drops every glyph and page that `factory` made (the atlases start new pages).
  void Release(const ISurfaceFactory& factory);

 private:
  // Dropped pages kept for reuse, at most this many (outside the byte count).
  static constexpr size_t kSparePages = 2;

  // Short bucket chains: a glyph asked for the first time walks its whole chain.
  CGlyphCache() { glyphs_.max_load_factor(0.5f); }
  PageList::iterator PageOf(const std::shared_ptr<ISurface>& surface, ISurfaceFactory& factory);
  bool IsFilling(const ISurface* surface) const;
  void Evict(PageList::iterator keep);

  GlyphMap glyphs_;
  PageList pages_;  // most recently used first
  std::unordered_map<const ISurface*, PageList::iterator> pageIndex_;
  std::unordered_map<int32_t, std::unique_ptr<CFontRenderer::CAtlas>> atlases_;
  std::vector<Page> spares_;
  int64_t bytes_ = 0;
};

}  // namespace velmora
