#include "classes/sound/csoundloaders.h"

#include <cassert>

#include "classes/file/cfilefactory.h"
#include "classes/file/cfilename.h"
#include "classes/sound/cvorbis.h"
#include "classes/sound/cwave.h"

namespace velmora {
namespace {

template <typename Source>
bool LoadSource(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  sound = std::make_shared<Source>();
  if (sound->Open(std::move(file))) {
    sound.reset();
    return true;
  }
  return false;
}

}  // namespace

void CWaveLoader::GetExtensions(std::vector<std::string>& extensions) {
  extensions = {"wav", "WAV"};
}

bool CWaveLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  return LoadSource<CWave>(sound, std::move(file));
}

void CVorbisLoader::GetExtensions(std::vector<std::string>& extensions) {
  extensions = {"ogg", "OGG"};
}

bool CVorbisLoader::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  return LoadSource<CVorbis>(sound, std::move(file));
}

void CSoundLoaders::GetExtensions(std::vector<std::string>&) {
  assert(!"a list of sound loaders has no extensions of its own");
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  for (const std::unique_ptr<ISoundLoader>& loader : loaders_) {
    // Each attempt starts at the beginning, whatever the one before it read.
    if (file->Seek(0, 0) == 0 && !loader->Load(sound, file)) return false;
  }
  sound.reset();
  return true;
}

bool CSoundLoaders::Add(ISoundLoader* loader) {
  if (!loader) return true;
  for (const std::unique_ptr<ISoundLoader>& known : loaders_)
    if (known.get() == loader) return false;
  loaders_.emplace_back(loader);
  return false;
}

bool CSoundLoaders::LoadFile(std::shared_ptr<ISound>& sound, const char* name) {
  sound.reset();
  if (!name || !fileFactory_) return true;
  std::shared_ptr<CFile> file(fileFactory_->Create());
  if (!file) return true;
  std::vector<std::string> extensions;
  if (!file->Open(name)) {
    const std::string extension = CFileName(name).GetExtension();
    if (!extension.empty()) {
      for (const std::unique_ptr<ISoundLoader>& loader : loaders_) {
        loader->GetExtensions(extensions);
        for (const std::string& known : extensions) {
          if (known != extension) continue;
          if (file->Seek(0, 0) == 0 && !loader->Load(sound, file)) return false;
          break;
        }
      }
    }
    if (!Load(sound, file)) return false;
  }
  for (const std::unique_ptr<ISoundLoader>& loader : loaders_) {
    loader->GetExtensions(extensions);
    for (const std::string& known : extensions) {
      const std::string withExtension = std::string(name) + "." + known;
      if (!file->Open(withExtension.c_str()) && !loader->Load(sound, file)) return false;
    }
  }
  sound.reset();
  return true;
}

}  // namespace velmora
