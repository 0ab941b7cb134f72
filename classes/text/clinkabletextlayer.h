// The text layer with links that every message layer is.
//
// Holds only what the engine needs so far: a layer without links. The text subsystem
// replaces it.
#pragma once

#include "classes/text/ctextlayer.h"

namespace velmora {

class CLinkableTextLayer : public CTextLayer {
 public:
  using CTextLayer::CTextLayer;
  void EnableLinks() {}
  void DisableLinks() {}
};

}  // namespace velmora
