// Font files and file factories for the font tests.
#pragma once

#include <string>

#include "classes/file/cfilefactory.h"

namespace velmora::test {

// The path of an installed Noto CJK font file (Debian's fonts-noto-cjk), found through
// the system font service; empty when none is installed.
std::string NotoSansCjkPath();

// Counts the files its objects open successfully.
class CountingFileFactory : public CFileFactory {
 public:
  CFile* Create() override;
  int opens = 0;
};

}  // namespace velmora::test
