// Images shared by file name: every user of a file gets the same surface, counted by
// reference. A surface whose last user lets go stays in a cache of released images
// while the bytes of all surfaces held stay within the limit, so that a picture shown
// again soon is not decoded again; the least recently released go first when room is
// needed. Byte totals are 64-bit: a few large pictures pass 2 GiB.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "classes/graphics/cgraphicloaders.h"
#include "classes/graphics/ipixelbudget.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora {

class CSurfaceManager {
 public:
  using SurfaceMap = std::unordered_map<std::string, std::shared_ptr<ISurface>>;

  // Neither the factory nor the loaders are owned. A limit of 0 keeps nothing
  // released.
  CSurfaceManager(ISurfaceFactory* surfaceFactory, CGraphicLoaders* loaders, int64_t limit);
  virtual ~CSurfaceManager();
  CSurfaceManager(const CSurfaceManager&) = delete;
  CSurfaceManager& operator=(const CSurfaceManager&) = delete;

  // The picture of the file (names compared byte for byte), in use, cached or newly
  // decoded, with one more user; empty when it cannot be decoded. With a budget, the
  // picture is taken from it (once, however often it is loaded), and one it has no room
  // for is refused: a new one from its header, before it is decoded.
  virtual std::shared_ptr<ISurface> Load(const std::string& name, IPixelBudget* budget = nullptr);
  // One user fewer; a surface the manager does not hold in use is ignored.
  virtual void Release(const ISurface* surface);
  // Drops the cached picture of the name, so that the next Load reads the file again.
  virtual void Uncache(const std::string& name);
  virtual void ClearCache();
  // Users of a surface in use; 0 for any other.
  virtual int32_t GetRefCount(const ISurface* surface) const;
  virtual const SurfaceMap& GetLoaded() const { return loaded_; }
  virtual const SurfaceMap& GetCached() const { return cached_; }
  // Drops the least recently released pictures while the total is over the limit.
  virtual void Trim();

  // Bytes of every surface held, in use or cached.
  int64_t GetTotal() const { return total_; }

 private:
  void DropCached(const std::string& name);

  ISurfaceFactory* surfaceFactory_;
  CGraphicLoaders* loaders_;
  int64_t limit_;
  int64_t total_ = 0;
  SurfaceMap loaded_;
  std::unordered_map<const ISurface*, std::string> names_;
  std::unordered_map<const ISurface*, int32_t> refCounts_;
  SurfaceMap cached_;
  std::deque<std::string> releaseOrder_;  // cached names, oldest release first
};

}  // namespace velmora
