#include "engine/savedata/csavefolderscope.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"

namespace velmora {

CSaveFolderScope::CSaveFolderScope() : previous_(platform::GetCurrentDirectory()) {
  entered_ = !ChangeDirectory(CDynamicVariables::GetInstance()->GetString("SaveDataPath"));
}

CSaveFolderScope::~CSaveFolderScope() {
  if (ChangeDirectory(CDynamicVariables::GetInstance()->GetString("GameDataPath")))
    ChangeDirectory(previous_);
}

}  // namespace velmora
