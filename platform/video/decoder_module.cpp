#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/library/native_library.h"
#include "platform/video/movie_decoder.h"

namespace velmora::platform::video {
namespace {

// The module lies beside the program: the installed game's folder, or the build
// folder of the program, test program or fuzz target that runs.
std::string ProgramFolder() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::string() : program.parent_path().string();
}

// Loaded once and kept for the life of the process, never unloaded: decoders it made
// may still be running while static objects are destroyed at exit.
NativeLibrary* loadedModule = nullptr;

OpenDecoderFunction LoadModule() {
  const std::string folder = ProgramFolder();
  const std::string path = folder + "/" + kMovieModuleName;
  auto module = std::make_unique<NativeLibrary>();
  void* symbol = nullptr;
  if (folder.empty() || module->Open(path, folder) || !(symbol = module->FindSymbol(kOpenDecoderSymbol))) {
    std::fprintf(stderr, "Movies cannot play: the movie decoder %s does not load.\n", path.c_str());
    std::fflush(stderr);
    return nullptr;
  }
  loadedModule = module.release();
  return reinterpret_cast<OpenDecoderFunction>(symbol);
}

}  // namespace

std::unique_ptr<Decoder> OpenDecoder(const std::string& path, MovieError& error) {
  static std::once_flag loaded;
  static OpenDecoderFunction open = nullptr;
  std::call_once(loaded, [] { open = LoadModule(); });
  if (!open) {
    error = MovieError::kNoDecoder;
    return nullptr;
  }
  return std::unique_ptr<Decoder>(open(path.c_str(), &error));
}

}  // namespace velmora::platform::video
