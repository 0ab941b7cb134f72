// The file kind the engine creates for game data: a pack file whose clones are again
// of this kind.
#pragma once

#include "classes/file/cpackfile.h"

namespace velmora {

class CVelmoraPackFile : public CPackFile {
 public:
  CVelmoraPackFile() = default;
  ~CVelmoraPackFile() override;

  CFile* Clone(bool copyState) override;
};

}  // namespace velmora
