/*
 * Loads a sound file into an ISound by handing it to the one loader whose signature its first
 * bytes match. LoadFile tries the bare name first and then the name with each loader's extensions,
 * stopping at the first file that opens and decodes. lastRefusal_ keeps a budget refusal from any
 * of those attempts. Load methods return true on failure.
 */
#include "classes/sound/csoundloaders.h"

#include <algorithm>
#include <cassert>

#include "classes/file/cfilefactory.h"
#include "classes/file/filehead.h"
#include "classes/sound/cvorbis.h"
#include "classes/sound/cwave.h"

namespace velmora {
namespace {

template <typename Source>
bool LoadSource(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  sound = std::make_shared<Source>();
  // A source that fails to open is dropped, so `sound` stays empty.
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
  auto vorbis = std::make_shared<CVorbis>();
  // The admission must be set before Open, which asks it about the setup cost.
  vorbis->SetSetupAdmission(admission_);
  sound.reset();
  if (vorbis->Open(std::move(file))) {
    lastRefusal_ = vorbis->GetRefusal();
    return true;
  }
  lastRefusal_ = SoundRefusal::kNone;
  sound = std::move(vorbis);
  return false;
}

void CSoundLoaders::GetExtensions(std::vector<std::string>&) {
  assert(!"a list of sound loaders has no extensions of its own");
}

std::string CSoundLoaders::GetSignature() const {
  assert(!"a list of sound loaders has no signature of its own");
  return std::string();
}

ISoundLoader* CSoundLoaders::FindBySignature(CFile& file) const {
  size_t longest = 0;
  // One read of the longest signature's length serves every loader.
  for (const std::unique_ptr<ISoundLoader>& loader : loaders_)
    longest = std::max(longest, loader->GetSignature().size());
  const std::string head = ReadFileHead(file, static_cast<uint32_t>(longest));
  for (const std::unique_ptr<ISoundLoader>& loader : loaders_) {
    const std::string signature = loader->GetSignature();
    // The first loader in list order whose non-empty signature the head begins with wins; an empty
    // signature never matches.
    if (!signature.empty() && head.compare(0, signature.size(), signature) == 0) return loader.get();
  }
  return nullptr;
}

bool CSoundLoaders::Attempt(std::shared_ptr<ISound>& sound, const std::shared_ptr<CFile>& file) {
  ISoundLoader* loader = FindBySignature(*file);
  // Each loader reads the file from its start.
  if (loader && file->Seek(0, 0) == 0 && !loader->Load(sound, file)) {
    lastRefusal_ = SoundRefusal::kNone;
    return false;
  }
  sound.reset();
  const SoundRefusal refusal = loader ? loader->GetLastRefusal() : SoundRefusal::kNotPlayable;
  // Only a budget refusal overwrites lastRefusal_, so a later plain failure does not hide it.
  if (refusal == SoundRefusal::kTooCostly || refusal == SoundRefusal::kPastBudget) lastRefusal_ = refusal;
  return true;
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
  sound.reset();
  lastRefusal_ = SoundRefusal::kNotPlayable;
  return !file || Attempt(sound, file);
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
  lastRefusal_ = SoundRefusal::kNotPlayable;
  if (!name || !fileFactory_) return true;
  std::shared_ptr<CFile> file(fileFactory_->Create());
  if (!file) return true;
  if (!file->Open(name) && !Attempt(sound, file)) return false;
  std::vector<std::string> extensions;
  for (const std::unique_ptr<ISoundLoader>& loader : loaders_) {
    loader->GetExtensions(extensions);
    for (const std::string& known : extensions) {
      // For a name "door", the names tried follow the loaders' order, such as "door.wav",
      // "door.WAV", "door.ogg", "door.OGG".
      const std::string withExtension = std::string(name) + "." + known;
      if (!file->Open(withExtension.c_str()) && !Attempt(sound, file)) return false;
    }
  }
  return true;
}

}  // namespace velmora
