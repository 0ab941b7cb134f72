// Photoshop pictures: the merged image into one surface, or each layer into a layer
// of the active back-end with its position, opacity and blend mode.
//
// Only 8-bit RGB documents are read, raw or PackBits-compressed. Every count, length
// and rectangle of the file is checked against the bytes really there before it is
// used, and a file that does not hold what it announces fails as a whole.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/filebytes.h"
#include "classes/graphics/igraphicloader.h"
#include "classes/graphics/ilayerfactory.h"
#include "classes/graphics/isurfacefactory.h"

namespace velmora {

class CPsdLoader : public IGraphicLoader {
 public:
  // (layer name as stored in the file, layer) in file order.
  using LayerList = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

  void GetExtensions(std::vector<std::string>& extensions) const override;
  // The merged image: 32-bit, with alpha for four channels. Semi-transparent pixels
  // are taken back off the white matte Photoshop composes them on.
  bool Load(ISurface* surface, CFile* file) override;
  bool IsOwnFormat(CFile* file) override { return FileStartsWith(file, "8BPS", 4); }
  void SetStopCheck(StopCheck stopRequested) override { stopRequested_ = std::move(stopRequested); }
  // Every layer, made with the factories. False on success; on failure the list is
  // emptied and true is answered. Also answers the document's width and height.
  virtual bool LoadLayers(LayerList& layers, int32_t& width, int32_t& height, CFile* file,
                          ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory);

 private:
  bool unmatte_ = true;
  StopCheck stopRequested_;
};

}  // namespace velmora
