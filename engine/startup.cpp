#include "engine/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "classes/file/cfile.h"
#include "classes/file/cfilename.h"
#include "classes/file/cpackfile.h"
#include "classes/file/writtenfiles.h"
#include "classes/string/mbstring.h"
#include "classes/system/systemutil.h"
#include "platform/charset/charset.h"
#include "platform/file/native_file.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/window_types.h"

namespace velmora {
namespace {

// A file that an engine writer made is never the default archive: the next candidate
// is taken.
bool OpensAsShippedFile(const std::string& path) {
  CFile probe;
  if (probe.Open(path.c_str())) return false;
  const bool written = probe.IsWritten();
  probe.Close();
  return !written;
}

// Drops trailing separators, but not one that is the second byte of a double-byte
// character, and not a lone root.
std::string WithoutTrailingSeparator(std::string path) {
  int charsetKind = platform::GetGameCharsetKind();
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
         CharPosition(path.c_str(), static_cast<int>(path.size() - 1), charsetKind) == 0)
    path.pop_back();
  return path;
}

}  // namespace

void StoreProgramPaths() {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  std::string program = platform::GetProgramPath();
#ifndef VELMORA_DEBUG_BUILD
  std::string folder = CFileName(program).GetDirectory();
  platform::SetCurrentDirectory(folder.empty() ? std::string("\\") : folder);
#endif
  variables->Set("ApplicationPath", program);
  variables->Set("GameDataPath", platform::GetCurrentDirectory());
  // Before any file of the game is read: what writers made is known to every opener.
  CWrittenFiles::Instance().OpenForGame();
}

void ChooseDefaultArchive() {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  std::string program = variables->GetString("ApplicationPath");
  std::string sibling = CFileName(program).GetPathWithoutExtension() + ".pfs";
  std::string root = variables->GetString("GameDataPath") + "\\root.pfs";
  if (OpensAsShippedFile(sibling))
    CPackFile::s_defaultPackName = sibling;
  else if (OpensAsShippedFile(root))
    CPackFile::s_defaultPackName = root;
  else
    CPackFile::s_defaultPackName = program;
}

void ApplyGameCharset() {
  std::string charset = ToLower(CDynamicVariables::GetInstance()->GetString("ini.Charset"));
  int kind = charset == "utf-8" ? CHARSET_UTF8 : CHARSET_SHIFT_JIS;
  if (kind == platform::GetGameCharsetKind()) return;
  platform::SetGameCharsetKind(kind);
  // The folder names came from Linux before the character set was known; taking them
  // again keeps names that the other character set cannot hold.
  StoreProgramPaths();
  ChooseDefaultArchive();
}

bool ScreenSaverEndsStart(const CDynamicVariables::StringMap& arguments) {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  if (!variables->GetBool("ini.ScreenSaver")) return false;
  if (arguments.count("p") || arguments.count("P")) return true;
  if (arguments.count("s") || arguments.count("S")) return false;
  platform::ShowMessageBox(nullptr, variables->GetString("ini.ScreenSaverTitle"), "", platform::MB_OK);
  return true;
}

void PrepareSaveDataPath() {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  std::string gameFolder = variables->GetString("GameDataPath");
  std::string savePath = variables->GetString("ini.SavePath");
  if (savePath.empty()) {
    variables->Set("SaveDataPath", gameFolder);
    return;
  }
  int32_t csidl = variables->GetInt("ini.SavePathCSIDL");
  std::string base = csidl < 0 ? gameFolder : GetSpecialFolderPath(csidl);
  // A special folder this system does not have must not put the saves at the root.
  if (base.empty()) base = gameFolder;
  std::string saveFolder = WithoutTrailingSeparator(base + "\\" + savePath);
  variables->Set("SaveDataPath", saveFolder);

  // Creating a file makes every folder on its way. Anything of that name that is
  // already there is left alone: it is not ours (a link among them, which must not
  // lead the new file elsewhere), and the folder exists.
  const std::string dummy = saveFolder + "\\dummy";
  CreateDirectoriesOf(dummy);
  if (FILE* file = platform::CreateNewFile(dummy)) {
    std::fclose(file);
    platform::RemoveFile(dummy);
  }
}

uint32_t MainWindowStyle() {
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  if (variables->GetBool("ini.Frameless")) return platform::WS_POPUP;
  return variables->GetBool("ini.Resizable") ? platform::WS_OVERLAPPEDWINDOW : 0x00CA0000u;
}

}  // namespace velmora
