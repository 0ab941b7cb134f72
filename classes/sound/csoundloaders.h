// The list of sound loaders, chosen by file extension, that both sound managers share.
//
// Holds only what the engine needs so far: the list and its owner. Choosing a loader
// and decoding arrive with the sound subsystem.
#pragma once

#include <memory>
#include <vector>

#include "classes/sound/isoundloader.h"

namespace velmora {

class CFileFactory;

class CSoundLoaders {
 public:
  // Files are opened through `fileFactory` (not owned).
  explicit CSoundLoaders(CFileFactory*) {}

  // The list owns the loader.
  void Add(ISoundLoader* loader) { loaders_.emplace_back(loader); }

 private:
  std::vector<std::unique_ptr<ISoundLoader>> loaders_;
};

}  // namespace velmora
