// Screenshots: the presented frame captured, and written later, scaled and without
// the side bars, as a PNG file in the save folder.
#include <cstdio>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cfilename.h"
#include "classes/file/gamepaths.h"
#include "classes/graphics/cpng.h"
#include "classes/system/systemutil.h"
#include "engine/savedata/csavefolderscope.h"
#include "engine/stage/cstage.h"
#include "engine/stage/pngpicturefile.h"
#include "engine/stage/screenshotresample.h"

namespace velmora {
namespace {

// A name that stays inside the save folder: relative, without drive, without a
// folder named "..".
bool StaysInSaveFolder(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

void CStage::TakeScreenShot() {
  GetRenderer()->Capture(screenshot.get());
}

std::string CStage::SaveScreenShot(const std::string& file, int32_t width, int32_t height, bool* notAPicture,
                                   FileNamer namer, FileWriteRefusal* refusal) {
  if (notAPicture) *notAPicture = false;
  if (refusal) *refusal = FileWriteRefusal::kNone;
  if (screenshot->GetWidth() < 1 || screenshot->GetHeight() < 1) return "";
  if (width < 1 || height < 1 || width > kMaxScreenShotSide || height > kMaxScreenShotSide) return "";
  std::string name = file;
  for (char& c : name)
    if (c == '/') c = '\\';
  if (!StaysInSaveFolder(name)) return "";

  // The extension is looked for as the game wrote the name.
  if (CFileName(file).GetExtension().empty()) name += ".png";
  const std::string savePath = CDynamicVariables::GetInstance()->GetString("SaveDataPath");
  // Nor through a link that the game or save folder holds, on the way or as the file.
  if (!IsInsideGameOrSaveFolder(savePath.empty() ? name : savePath + "\\" + name)) return "";
  CSaveFolderScope folder;
  // A save folder not made yet is made with the file.
  const std::string path = folder.Entered() || savePath.empty() ? name : savePath + "\\" + name;
  // No picture takes the place of code, nor of the player's data by a name that an
  // expression chose.
  const FileWriteRefusal judged = JudgeFileWrite(path, namer);
  if (judged != FileWriteRefusal::kNone) {
    if (refusal) *refusal = judged;
    return "";
  }
  // Pictures replace pictures only: the name may be a save's choice.
  if (HoldsOtherThanAPngPicture(path)) {
    if (notAPicture) *notAPicture = true;
    return "";
  }
  // Made once the file may be written: a refused name costs no picture. The largest
  // takes a second and more: its scaling and its encoding ask the stop.
  CSurface picture;
  if (picture.Init(width, height, ISurface::PIXEL_X8R8G8B8, 0)) return "";
  RowStop stop(&workStop);
  ResampleScreenShot(fitOffsetX, fitOffsetY, static_cast<float>(screenshot->GetWidth()) - 2.0f * fitOffsetX,
                     static_cast<float>(screenshot->GetHeight()) - 2.0f * fitOffsetY, 0.0f, 0.0f, width,
                     height, *screenshot, picture, &stop);
  if (stop.Stopped()) return "";
  CPngWriteBuffer buffer(102400);
  CPng png;
  png.SetStopCheck(workStop);
  // A picture not encoded whole writes no file.
  if (png.Save(&picture, buffer, -1)) return "";
  FILE* out = nullptr;
  if (CreateFileWithDirectories(path, &out, namer)) return "";
  const bool written = std::fwrite(buffer.GetData(), 1, buffer.GetUsed(), out) == buffer.GetUsed();
  if (CloseCreatedFile(out) || !written) return "";
  return name;
}

}  // namespace velmora
