/*
 * Switches the current folder to the one the SaveDataPath setting names, creating it on request,
 * and on destruction moves to the GameDataPath folder, or back to the previous folder if that
 * fails.
 */
#include "engine/savedata/csavefolderscope.h"

#include "classes/config/cdynamicvariables.h"
#include "classes/system/systemutil.h"
#include "platform/file/native_file.h"

namespace velmora {

CSaveFolderScope::CSaveFolderScope(bool create) : previous_(platform::GetCurrentDirectory()) {
  const std::string folder = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  // ChangeDirectory returns true on failure, hence the negation here and the fallback in the
  // destructor.
  entered_ = !ChangeDirectory(folder);
  if (entered_ || !create || folder.empty()) return;
  CreateDirectoriesOf(folder + "\\.");
  entered_ = !ChangeDirectory(folder);
}

CSaveFolderScope::~CSaveFolderScope() {
  if (ChangeDirectory(CDynamicVariables::GetInstance()->GetString("GameDataPath")))
    ChangeDirectory(previous_);
}

}  // namespace velmora
