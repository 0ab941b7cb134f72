// The image loaders of the engine, and how a file name finds its loader.
//
// A file is opened by name through the file factory (plain files and pack archives);
// the loaders whose extensions match the name's try it first, then every loader in
// order. A name that does not open is tried with each loader's extensions appended.
// Every attempt reads the file from its first byte. A file that a loader recognises by
// its signature and fails to decode fails at once: no other loader tries it again. So
// does a save file (platform::kSaveFileSignature), whatever its name says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/file/cfilefactory.h"
#include "classes/graphics/igraphicloader.h"
#include "classes/graphics/ipixelbudget.h"

namespace velmora {

class CGraphicLoaders : public IGraphicLoader {
 public:
  // The factory is not owned and must outlive the loaders.
  explicit CGraphicLoaders(CFileFactory* fileFactory) : fileFactory_(fileFactory) {}

  // The composite has no extensions of its own: asking is a programming error.
  void GetExtensions(std::vector<std::string>& extensions) const override;
  // Each loader in order tries the file from its first byte; false on the first
  // success, true on the first failure of a loader whose format the file is.
  bool Load(ISurface* surface, CFile* file) override;

  // Every loader's decodes ask the check, those added later too.
  void SetStopCheck(StopCheck stopRequested) override;
  // Appends a loader, which the list then owns. True (nothing added) for a null one.
  virtual bool AddLoader(std::unique_ptr<IGraphicLoader> loader);
  // Opens the named file and decodes it into the surface. True on failure.
  virtual bool LoadFile(ISurface* surface, const std::string& name);
  // LoadFile within a budget, when one is given: a picture it has no room for is
  // refused from its header, before it is decoded (ISurface::SetAdmission), and the
  // picture made is taken from it. True on failure.
  bool LoadFileWithin(const std::shared_ptr<ISurface>& surface, const std::string& name,
                      IPixelBudget* budget);

 private:
  enum class Attempt { kLoaded, kNotLoaded, kFailedOwnFormat };
  // Tries one loader on the file from its first byte.
  static Attempt TryLoader(IGraphicLoader& loader, ISurface* surface, CFile& file);
  // Every loader in order, until one loads the file or fails on its own format.
  Attempt TryEveryLoader(ISurface* surface, CFile& file);

  CFileFactory* fileFactory_;
  StopCheck stopRequested_;
  std::vector<std::unique_ptr<IGraphicLoader>> loaders_;
};

}  // namespace velmora
