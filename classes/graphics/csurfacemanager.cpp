/*
 * Hands out one shared surface per file name and counts its users. Load takes a name from the
 * in-use map, from the cache, or from a fresh decode; Release moves it back into the cache, or
 * drops it when the total is already over the limit. total_ counts in-use and cached bytes alike,
 * and releaseOrder_ must list exactly the cached names.
 */
#include "classes/graphics/csurfacemanager.h"

#include <algorithm>

namespace velmora {

CSurfaceManager::CSurfaceManager(ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders, int64_t limit)
    : surfaceFactory_(surfaceFactory), loaders_(loaders), limit_(limit) {}

CSurfaceManager::~CSurfaceManager() = default;

std::shared_ptr<ISurface> CSurfaceManager::Load(const std::string& name, IPixelBudget* budget) {
  auto inUse = loaded_.find(name);
  if (inUse != loaded_.end()) {
    // A budget without room refuses the load before a user is added; a Take of 0 bytes counts only
    // a surface that this budget has not counted yet.
    if (budget && budget->Take(0, {inUse->second})) return nullptr;
    ++refCounts_[inUse->second.get()];
    return inUse->second;
  }
  auto kept = cached_.find(name);
  if (kept != cached_.end()) {
    if (budget && budget->Take(0, {kept->second})) return nullptr;
    std::shared_ptr<ISurface> surface = kept->second;
    cached_.erase(kept);
    // Its bytes stay in total_: they were counted when it was decoded.
    releaseOrder_.erase(std::find(releaseOrder_.begin(), releaseOrder_.end(), name));
    loaded_[name] = surface;
    names_[surface.get()] = name;
    refCounts_[surface.get()] = 1;
    return surface;
  }
  // Makes room among released pictures before the new one is decoded.
  Trim();
  if (!surfaceFactory_ || !loaders_) return nullptr;
  std::shared_ptr<ISurface> surface = surfaceFactory_->Create();
  if (!surface || loaders_->LoadFileWithin(surface, name, budget)) return nullptr;
  loaded_[name] = surface;
  names_[surface.get()] = name;
  refCounts_[surface.get()] = 1;
  total_ += surface->GetSize();
  return surface;
}

void CSurfaceManager::Release(const ISurface* surface) {
  auto named = names_.find(surface);
  if (named == names_.end()) return;
  if (--refCounts_[surface] > 0) return;
  const std::string name = named->second;
  auto entry = loaded_.find(name);
  // Over the limit, the released picture is not cached and its bytes leave the total at once.
  if (total_ > limit_) {
    total_ -= surface->GetSize();
  } else {
    cached_[name] = entry->second;
    releaseOrder_.push_back(name);
  }
  loaded_.erase(entry);
  names_.erase(named);
  refCounts_.erase(surface);
}

void CSurfaceManager::DropCached(const std::string& name) {
  auto kept = cached_.find(name);
  if (kept == cached_.end()) return;
  // Callers remove the name from releaseOrder_ themselves.
  total_ -= kept->second->GetSize();
  cached_.erase(kept);
}

void CSurfaceManager::Uncache(const std::string& name) {
  if (!cached_.count(name)) return;
  DropCached(name);
  releaseOrder_.erase(std::find(releaseOrder_.begin(), releaseOrder_.end(), name));
}

void CSurfaceManager::ClearCache() {
  for (const std::string& name : releaseOrder_) DropCached(name);
  releaseOrder_.clear();
}

int32_t CSurfaceManager::GetRefCount(const ISurface* surface) const {
  auto count = refCounts_.find(surface);
  return count == refCounts_.end() ? 0 : count->second;
}

void CSurfaceManager::Trim() {
  while (total_ > limit_ && !releaseOrder_.empty()) {
    DropCached(releaseOrder_.front());
    releaseOrder_.pop_front();
  }
}

}  // namespace velmora
