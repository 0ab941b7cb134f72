#include "classes/file/cvelmorapackfile.h"

namespace velmora {

CVelmoraPackFile::~CVelmoraPackFile() = default;

CFile* CVelmoraPackFile::Clone(bool copyState) {
  CVelmoraPackFile* clone = new CVelmoraPackFile();
  if (copyState) CopyStateInto(*clone);
  return clone;
}

}  // namespace velmora
