/*
 * Gives loaders that open game data by themselves a CVelmoraPackFile, so the files they open keep
 * its folder limits.
 */
#include "classes/file/cvelmorapackfilefactory.h"

#include <new>

#include "classes/file/cvelmorapackfile.h"

namespace velmora {

CVelmoraPackFileFactory::~CVelmoraPackFileFactory() = default;

CFile* CVelmoraPackFileFactory::Create() {
  return new (std::nothrow) CVelmoraPackFile();
}

}  // namespace velmora
