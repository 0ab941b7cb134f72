/*
 * Starts and ends the engine. It brings up the window system and puts the parsed command line into
 * the dynamic variables as ApplicationArguments. It then sets the paths, the archive, the settings
 * and the charset before any window exists. Next it makes the main window at the size the settings
 * give and runs its loop, or shows an error box and returns 1. Finally it releases the shared
 * singletons and shuts the window system down last.
 */
#include "engine/winmain.h"

#include <climits>
#include <memory>

#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "classes/system/ctimer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cmainwindow.h"
#include "engine/commandline.h"
#include "engine/startup.h"
#include "engine/systemini.h"
#include "platform/charset/charset.h"
#include "platform/messagebox/message_box.h"
#include "platform/window/window_system.h"

namespace velmora {
namespace {

constexpr char kStartErrorText[] =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。";
constexpr char kStartErrorCaption[] = "起動エラー";

}  // namespace

int32_t WinMain(const std::string& commandLine, int32_t showCommand) {
  // The window system comes up first and goes last, as the system's object services
  // would; without a display it fails here and the window's creation reports it.
  platform::InitializeWindowSystem();
  CDynamicVariables* variables = CDynamicVariables::GetInstance();
  CDynamicVariables::StringMap arguments;
  ParseCommandLine(commandLine.c_str(), arguments);
  variables->Set("ApplicationArguments", arguments);
  StoreProgramPaths();
  ChooseDefaultArchive();
  LoadSystemIni();
  ApplyGameCharset();

  // Leaving here skips the save folder and the window, but still undoes the variables and the
  // window system set up above.
  if (ScreenSaverEndsStart(arguments)) {
    CDynamicVariables::ReleaseInstance();
    platform::ShutdownWindowSystem();
    return 0;
  }
  PrepareSaveDataPath();

  int32_t exitCode = 0;
  {
    // The window lives in this block so that it is destroyed before the singletons below are
    // released.
    auto window = std::make_unique<CMainWindow>();
    // OnCreate answers true on failure, which leads to the error box and exit code 1.
    if (window->OnCreate(INT_MAX, INT_MAX, variables->GetInt("ini.Width"), variables->GetInt("ini.Height"),
                         nullptr, "Velmora", "", MainWindowStyle(), showCommand, nullptr)) {
      platform::ShowMessageBox(nullptr, platform::Utf8ToGameText(kStartErrorText),
                               platform::Utf8ToGameText(kStartErrorCaption),
                               platform::MB_OK | platform::MB_ICONERROR);
      exitCode = 1;
    } else {
      exitCode = window->Run();
    }
  }

  CDynamicVariables::ReleaseInstance();
  CInput::Release();
  CTimer::ReleaseInstance();
  ClearTweens();
  platform::ShutdownWindowSystem();
  return exitCode;
}

}  // namespace velmora
