/*
 * Runs a list of image loaders over a file until one decodes it into a surface, returning true on
 * failure as the loaders do. TryLoader rewinds the file before each attempt and, after a failed
 * one, asks the loader whether the file is in its own format. In TryEveryLoader and in the first
 * steps of LoadFile, that yes ends the search. LoadFile opens the name as given and prefers the
 * loaders whose extension matches, then tries every loader. Failing that, it tries the name with
 * each loader's extensions appended. A stop check set on the list is passed to every loader, both
 * present and added later.
 */
#include "classes/graphics/cgraphicloaders.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "classes/file/cfilename.h"
#include "classes/file/filehead.h"

namespace velmora {

void CGraphicLoaders::GetExtensions(std::vector<std::string>& extensions) const {
  // The list has no format of its own. The assert fires in debug builds; otherwise the result is
  // empty.
  assert(!"the loader list has no extensions of its own");
  extensions.clear();
}

void CGraphicLoaders::SetStopCheck(StopCheck stopRequested) {
  stopRequested_ = std::move(stopRequested);
  // Loaders already in the list get the new check; AddLoader passes it on to later ones.
  for (const auto& loader : loaders_) loader->SetStopCheck(stopRequested_);
}

bool CGraphicLoaders::AddLoader(std::unique_ptr<IGraphicLoader> loader) {
  if (!loader) return true;
  // Only a check that is set is passed on.
  if (stopRequested_) loader->SetStopCheck(stopRequested_);
  loaders_.push_back(std::move(loader));
  return false;
}

CGraphicLoaders::Attempt CGraphicLoaders::TryLoader(IGraphicLoader& loader, ISurface* surface, CFile& file) {
  // A save's variables may hold a picture's bytes: no decoder looks into a save.
  if (BeginsAsASave(file)) return Attempt::kFailedOwnFormat;
  // Every attempt starts at byte 0, since an earlier loader may have read part of the file.
  if (file.Seek(0, SEEK_SET) != 0) return Attempt::kNotLoaded;
  // False from Load means decoded.
  if (!loader.Load(surface, &file)) return Attempt::kLoaded;
  // The file is rewound again for IsOwnFormat. A failed seek counts as not this loader's file, so
  // the next loader tries.
  return file.Seek(0, SEEK_SET) == 0 && loader.IsOwnFormat(&file) ? Attempt::kFailedOwnFormat
                                                                  : Attempt::kNotLoaded;
}

CGraphicLoaders::Attempt CGraphicLoaders::TryEveryLoader(ISurface* surface, CFile& file) {
  for (const auto& loader : loaders_) {
    const Attempt attempt = TryLoader(*loader, surface, file);
    if (attempt != Attempt::kNotLoaded) return attempt;
  }
  return Attempt::kNotLoaded;
}

bool CGraphicLoaders::Load(ISurface* surface, CFile* file) {
  // A null file fails; otherwise only a decoded attempt succeeds.
  return !file || TryEveryLoader(surface, *file) != Attempt::kLoaded;
}

bool CGraphicLoaders::LoadFile(ISurface* surface, const std::string& name) {
  // Without a file factory nothing can be opened.
  if (!fileFactory_) return true;
  std::unique_ptr<CFile> file(fileFactory_->Create());
  if (!file) return true;
  std::vector<std::string> extensions;
  // Open returns false on success, like the loaders.
  if (!file->Open(name.c_str())) {
    // Loaders that list the name's extension try first, and a match that fails but claims the file
    // ends the load.
    const std::string extension = CFileName(name).GetExtension();
    if (!extension.empty()) {
      for (const auto& loader : loaders_) {
        loader->GetExtensions(extensions);
        for (const std::string& candidate : extensions) {
          if (candidate != extension) continue;
          const Attempt attempt = TryLoader(*loader, surface, *file);
          if (attempt != Attempt::kNotLoaded) return attempt != Attempt::kLoaded;
          // Each loader gets at most one try here, even if it lists the extension twice.
          break;
        }
      }
    }
    // Then every loader in order, including those already tried by extension.
    const Attempt attempt = TryEveryLoader(surface, *file);
    if (attempt != Attempt::kNotLoaded) return attempt != Attempt::kLoaded;
  }
  // Reached when the name failed to open or nothing decoded it: the name plus "." and each loader
  // extension is tried in turn.
  for (const auto& loader : loaders_) {
    loader->GetExtensions(extensions);
    for (const std::string& candidate : extensions) {
      // Here a failed decode that claims the file does not stop the loop; only a decode ends it.
      if (!file->Open((name + "." + candidate).c_str()) &&
          TryLoader(*loader, surface, *file) == Attempt::kLoaded)
        return false;
    }
  }
  return true;
}

bool CGraphicLoaders::LoadFileWithin(const std::shared_ptr<ISurface>& surface, const std::string& name,
                                     IPixelBudget* budget) {
  if (!budget) return LoadFile(surface.get(), name);
  // The budget governs the surface only during this load and is removed afterwards, whatever the
  // result.
  surface->SetAdmission(budget);
  const bool failed = LoadFile(surface.get(), name);
  surface->SetAdmission(nullptr);
  // Admitted, it is taken whole.
  return failed || budget->Take(0, {surface});
}

}  // namespace velmora
