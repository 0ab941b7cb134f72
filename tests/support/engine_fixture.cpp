/*
 * Test fixture that sets up one engine for a test, either software-rendered or with a real window
 * for the hardware renderer. The constructor writes default ini settings and creates input; tests
 * may change settings, then call Start once to build and initialise the engine, then drive it with
 * RunFrames, Tag and the screen capture helpers. The destructor takes things down in reverse,
 * engine first, and resets the shared settings and charset so the next test starts fresh.
 */
#include "tests/support/engine_fixture.h"

#include <fstream>
#include <iterator>

#include "classes/config/cdynamicvariables.h"
#include "classes/geometry/cpoint.h"
#include "classes/graphics/csurface.h"
#include "classes/gui/win32/cinput.h"
#include "classes/serialize/cserializer.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cmainwindow.h"
#include "platform/charset/charset.h"
#include "platform/window/window_system.h"

namespace velmora::test {

std::string RendererName(const ::testing::TestParamInfo<Renderer>& info) {
  // Names each run of a test parameterised by renderer.
  return info.param == Renderer::kSoftware ? "Software" : "Hardware";
}

EngineFixture::EngineFixture() {
  CDynamicVariables* settings = CDynamicVariables::GetInstance();
  settings->Set("ini.Boot", "main.iet");
  settings->Set("ini.Charset", "Shift_JIS");
  settings->Set("ini.DebugMode", 1);
  settings->Set("ini.DebugLevel", 3);
  settings->Set("ini.DebugServer", 0);
  settings->Set("ini.Width", 800);
  settings->Set("ini.Height", 600);
  // Input is created for an empty window handle.
  CInput::Create(platform::WindowHandle());
}

EngineFixture::~EngineFixture() {
  // The engine goes first, before the tweens, window and settings that it uses are released.
  engine.reset();
  ClearTweens();
  if (window) {
    window.reset();
    // The window system is only shut down when Start created a window.
    platform::ShutdownWindowSystem();
  }
  CInput::Release();
  CDynamicVariables::ReleaseInstance();
  platform::SetGameCharsetKind(0);
}

void EngineFixture::KeepSavesInTheGameFolder() {
  Set("SaveDataPath", game.Game());
  Set("GameDataPath", game.Game());
  Set("ini.DebugLevel", 1);
}

void EngineFixture::Set(const std::string& name, int32_t value) {
  CDynamicVariables::GetInstance()->Set(name, value);
}

void EngineFixture::Set(const std::string& name, const std::string& value) {
  CDynamicVariables::GetInstance()->Set(name, value);
}

bool EngineFixture::Start() {
  // Only the hardware renderer needs a window, and only when no engine exists yet; each set-up
  // step is expected to return false.
  if (!engine && renderer_ == Renderer::kHardware) {
    // A window without the main window's start-up: the engine is the test's.
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    EXPECT_FALSE(platform::InitializeWindowSystem());
    window = std::make_unique<CMainWindow>();
    EXPECT_FALSE(window->CGameWindow::Create(0, 0, settings->GetInt("ini.Width"),
                                             settings->GetInt("ini.Height"), nullptr, "Velmora", "",
                                             platform::WS_POPUP, platform::SW_SHOWNORMAL, nullptr));
    engine = std::make_unique<CVelmora>(window.get());
    EXPECT_FALSE(engine->stage->softwareRendering) << "the hardware renderer did not start";
  }
  // The software renderer gets an engine without a window; a repeated Start reuses the existing
  // engine and runs Init again.
  if (!engine) engine = std::make_unique<CVelmora>(nullptr);
  return engine->Init();
}

void EngineFixture::CaptureScreen(CSurface& picture) {
  engine->stage->GetRenderer()->Capture(&picture);
}

int32_t EngineFixture::ScreenPixel(int32_t x, int32_t y) {
  CSurface picture;
  CaptureScreen(picture);
  // Points outside the capture give -1, which no masked colour can be.
  if (x < 0 || y < 0 || x >= picture.GetWidth() || y >= picture.GetHeight()) return -1;
  // The mask drops the top byte and keeps the colour as 0xRRGGBB.
  return picture.GetPixel(CPoint(x, y)) & 0xFFFFFF;
}

void EngineFixture::StartStopped() {
  game.Write("main.iet", "[stop]\n");
  ASSERT_FALSE(Start());
  engine->debugLevel = 2;
  RunFrames(1);
}

void EngineFixture::RunFrames(int frames, uint32_t step) {
  for (int i = 0; i < frames; ++i) {
    // The clock moves before each frame, so after RunFrames(n) it has advanced by n * step.
    clock.Advance(step);
    // As the main window's frame does: the tweens first, then the engine.
    UpdateTweens(clock.Milliseconds());
    engine->Update(clock.Milliseconds());
  }
}

void EngineFixture::Tag(const std::string& command, const CScriptBlock::Params& params, bool engineIssued,
                        int32_t line) {
  CScriptBlock block(command, line);
  block.params = params;
  engine->ProcessTag(block, engineIssued);
}

void EngineFixture::WriteAlteredSave(const std::string& name, const std::function<void(CVelmora&)>& change,
                                     CSaveData::Origin origin,
                                     const std::function<void(CVelmora&, CSerializer&)>& write) {
  CSerializer before;
  // The state before the change is kept, so it can be restored once the altered save is written.
  engine->saveData->WriteState(before, true);
  change(*engine);
  CSerializer state;
  // A custom writer can produce a state that WriteState itself would not.
  if (write) {
    write(*engine, state);
  } else {
    engine->saveData->WriteState(state, true);
  }
  {
    TempDir otherUser;
    const std::string keyFolder =
        origin == CSaveData::Origin::kForeign ? otherUser.Native() : userData.Native();
    ScopedEnv keyHome("XDG_DATA_HOME", keyFolder.c_str());
    EXPECT_FALSE(engine->saveData->WriteSaveFile(name, &state, 'S')) << name;
  }
  const CBinaryStream::CMemoryInfo* old = before.GetData();
  CSerializer reader;
  reader.SetData(old->data, old->size);
  // Restores the state from before the change as the engine's own, so only the file carries the
  // alteration.
  EXPECT_FALSE(engine->saveData->ReadState(reader, "before", CSaveData::Origin::kOwn));
  // Discards the console lines the save and the restore produced.
  Log();
}

std::vector<std::string> EngineFixture::Log() {
  std::vector<std::string> lines;
  for (std::string line : console.lines) {
    // Strips one trailing newline per line, and clearing afterwards means each call returns only
    // the lines added since the last one.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  console.lines.clear();
  return lines;
}

}  // namespace velmora::test
