#include "tests/support/font_support.h"

#include <memory>

#include "platform/fonts/system_font.h"

namespace velmora::test {
namespace {

class CountingFile : public CFile {
 public:
  explicit CountingFile(int* opens) : opens_(opens) {}
  bool Open(const char* name) override {
    const bool failed = CFile::Open(name);
    if (!failed) ++*opens_;
    return failed;
  }

 private:
  int* opens_;
};

}  // namespace

std::string NotoSansCjkPath() {
  platform::FontRequest request;
  request.family = "Noto Sans CJK JP";
  request.height = 16;
  std::unique_ptr<platform::NativeFont> font = platform::NativeFont::Create(request);
  if (!font || font->GetFaceName() != "Noto Sans CJK JP") return "";
  return font->GetFilePath();
}

CFile* CountingFileFactory::Create() {
  return new CountingFile(&opens);
}

}  // namespace velmora::test
