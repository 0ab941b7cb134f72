// Decodes one image format from an open file into a surface the caller supplies.
#pragma once

#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/graphics/isurface.h"

namespace velmora {

class IGraphicLoader {
 public:
  virtual ~IGraphicLoader() = default;
  // The file-name extensions this loader takes, without the dot; the vector is
  // cleared first.
  virtual void GetExtensions(std::vector<std::string>& extensions) const = 0;
  // Decodes the file from its current position into the surface, which it
  // initialises at the picture's size. True on failure; the surface may then hold a
  // part of the picture and is to be discarded.
  virtual bool Load(ISurface* surface, CFile* file) = 0;
  // Whether the file, from its current position, starts with this loader's signature:
  // a file of its own format that it failed to decode is not tried by other loaders.
  virtual bool IsOwnFormat(CFile* /*file*/) { return false; }
};

}  // namespace velmora
