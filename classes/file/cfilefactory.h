// Makes fresh file objects for loaders that open files by themselves.
#pragma once

#include <new>

#include "classes/file/cfile.h"

namespace velmora {

class CFileFactory {
 public:
  virtual ~CFileFactory() = default;
  // A new, closed file owned by the caller; null when the allocation fails.
  virtual CFile* Create() { return new (std::nothrow) CFile(); }
};

}  // namespace velmora
