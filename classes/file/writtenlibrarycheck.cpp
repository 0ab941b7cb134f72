#include "classes/file/writtenlibrarycheck.h"

#include "classes/file/writtencodenotes.h"
#include "classes/file/writtenfiles.h"
#include "platform/file/native_file.h"
#include "platform/library/native_library.h"

namespace velmora {
namespace {

bool IsWrittenLibrary(int descriptor) {
  if (!CWrittenFiles::Instance().IsWrittenDescriptor(descriptor)) return false;
  NoteWrittenCodeRefused(platform::FromNativePath(platform::GetOpenDescriptorPath(descriptor)));
  return true;
}

}  // namespace

void InstallWrittenLibraryCheck() {
  platform::SetLibraryFileCheck(IsWrittenLibrary);
}

}  // namespace velmora
