// Makes the engine's file objects for loaders that open game data by themselves.
#pragma once

#include "classes/file/cfilefactory.h"

namespace velmora {

class CVelmoraPackFileFactory : public CFileFactory {
 public:
  ~CVelmoraPackFileFactory() override;
  // A new, closed CVelmoraPackFile owned by the caller; null when the allocation fails.
  CFile* Create() override;
};

}  // namespace velmora
