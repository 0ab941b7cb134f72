// A game for benchmarks: a temporary folder of its own, made the current folder, with
// an engine started on it (without logging).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "classes/config/cdynamicvariables.h"
#include "classes/gui/win32/cinput.h"
#include "engine/cvelmora.h"
#include "platform/file/native_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::bench {

class BenchGame {
 public:
  explicit BenchGame(const std::string& mainScript, const std::string& macroScript = "") {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    Write("main.iet", mainScript);
    if (!macroScript.empty()) Write("macro.iet", macroScript);
    CDynamicVariables* settings = CDynamicVariables::GetInstance();
    // The engine reads only inside its game and save folders: this folder is both, whatever
    // an earlier benchmark of the program named.
    settings->Set("GameDataPath", platform::GetCurrentDirectory());
    settings->Set("SaveDataPath", platform::GetCurrentDirectory());
    settings->Set("ini.Boot", "main.iet");
    settings->Set("ini.DebugMode", 0);
    CInput::Create(nullptr);
    engine = std::make_unique<CVelmora>(nullptr);
    ok = !engine->Init();
  }
  ~BenchGame() {
    engine.reset();
    CInput::Release();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::unique_ptr<CVelmora> engine;
  bool ok = false;

 private:
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  // The user's data folder, where the key that marks the engine's own saves lives: the
  // benchmark's own, never the real one.
  test::TempDir userData_;
  test::ScopedEnv userDataHome_{"XDG_DATA_HOME", userData_.Native().c_str()};
};

}  // namespace velmora::bench
