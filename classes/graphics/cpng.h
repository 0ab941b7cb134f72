// PNG pictures: read into surfaces and written from them, through libpng.
//
// Grey pictures load as 8-bit surfaces, pictures with an alpha channel (or a
// palette with transparency) as 32-bit surfaces with alpha, the rest as 32-bit
// surfaces whose fourth byte is 255. Sixteen-bit channels are reduced to eight.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classes/graphics/cpngwritebuffer.h"
#include "classes/graphics/igraphicloader.h"

namespace velmora {

class CPng : public IGraphicLoader {
 public:
  using TextChunks = std::map<std::string, std::string>;

  void GetExtensions(std::vector<std::string>& extensions) const override;
  // With a null surface only the header and the text chunks are read.
  bool Load(ISurface* surface, CFile* file) override;
  bool IsOwnFormat(CFile* file) override;
  void SetStopCheck(StopCheck stopRequested) override { stopRequested_ = std::move(stopRequested); }

  // Encodes the surface (8-bit grey, RGB or RGBA by its format; no filtering) into
  // the buffer from its start, with the text chunks as uncompressed text. Level is
  // zlib's, -1 for its default. True on failure.
  virtual bool SaveWithText(ISurface* surface, CPngWriteBuffer& buffer, int level, const TextChunks& texts);
  virtual bool Save(ISurface* surface, CPngWriteBuffer& buffer, int level) {
    return SaveWithText(surface, buffer, level, TextChunks());
  }

  // The text chunks before the picture of the last file read (keyword to text), those
  // within the bound of PngTexts.
  const TextChunks& GetTexts() const { return texts_; }

 private:
  TextChunks texts_;
  StopCheck stopRequested_;
};

}  // namespace velmora
