// The sound loaders: WAVE and Ogg Vorbis, and the list of loaders that both sound
// managers share, which opens a file by name through the game's archives and picks a
// loader by the file's extension, by trying each, and by trying the name with each
// known extension appended.
//
// Every attempt reads the file from its start, so a file whose extension does not
// name its format is still decoded by the pass over every loader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/sound/isoundloader.h"

namespace velmora {

class CFileFactory;

class CWaveLoader : public ISoundLoader {
 public:
  // "wav", "WAV".
  void GetExtensions(std::vector<std::string>& extensions) override;
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
};

class CVorbisLoader : public ISoundLoader {
 public:
  // "ogg", "OGG".
  void GetExtensions(std::vector<std::string>& extensions) override;
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
};

class CSoundLoaders : public ISoundLoader {
 public:
  // Files are opened through `fileFactory` (not owned).
  explicit CSoundLoaders(CFileFactory* fileFactory) : fileFactory_(fileFactory) {}

  // A list has no extensions of its own: calling this is a programming error.
  void GetExtensions(std::vector<std::string>& extensions) override;
  // Each loader of the list in order on the file; the first success wins.
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
  // The list owns the loader. True for a null loader; a loader already in the list is
  // not added twice (false).
  virtual bool Add(ISoundLoader* loader);
  // Opens `name` and decodes it; true on failure, with `sound` left empty.
  virtual bool LoadFile(std::shared_ptr<ISound>& sound, const char* name);

 private:
  CFileFactory* fileFactory_;
  std::vector<std::unique_ptr<ISoundLoader>> loaders_;
};

}  // namespace velmora
