// Decodes one image format from an open file into a surface the caller supplies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/graphics/isurface.h"

namespace velmora {

class IGraphicLoader {
 public:
  // True when a decode is to be abandoned because the program is ending.
  using StopCheck = std::function<bool()>;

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
  // The check that a decode asks now and then (DecodeStop); when it says end, the load
  // fails as one of a damaged file does. None is asked when none is set.
  virtual void SetStopCheck(StopCheck /*stopRequested*/) {}
};

}  // namespace velmora
