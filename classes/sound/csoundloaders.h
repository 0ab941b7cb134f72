// The sound loaders: WAVE and Ogg Vorbis, and the list of loaders that both sound
// managers share, which opens a file by name through the game's archives, and then by
// the name with each known extension appended.
//
// A file is offered only to the loader whose signature it begins with ("RIFF",
// "OggS"), whatever its name says: a file of another kind is no sound. A save file
// from elsewhere, say, may hold an Ogg stream inside a variable, which a reader that
// searches for its first page would otherwise find and play.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classes/sound/cvorbis.h"
#include "classes/sound/isoundloader.h"

namespace velmora {

class CFileFactory;

class CWaveLoader : public ISoundLoader {
 public:
  // "wav", "WAV".
  void GetExtensions(std::vector<std::string>& extensions) override;
  std::string GetSignature() const override { return "RIFF"; }
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
};

class CVorbisLoader : public ISoundLoader {
 public:
  // "ogg", "OGG".
  void GetExtensions(std::vector<std::string>& extensions) override;
  std::string GetSignature() const override { return "OggS"; }
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
  SoundRefusal GetLastRefusal() const override { return lastRefusal_; }
  // What every source it opens asks before its decoder opens (CVorbis::SetupAdmission).
  void SetSetupAdmission(CVorbis::SetupAdmission admission) { admission_ = std::move(admission); }

 private:
  SoundRefusal lastRefusal_ = SoundRefusal::kNone;
  CVorbis::SetupAdmission admission_;
};

class CSoundLoaders : public ISoundLoader {
 public:
  // Files are opened through `fileFactory` (not owned).
  explicit CSoundLoaders(CFileFactory* fileFactory) : fileFactory_(fileFactory) {}

  // A list has no extensions or signature of its own: calling these is a programming
  // error.
  void GetExtensions(std::vector<std::string>& extensions) override;
  std::string GetSignature() const override;
  // The loader of the file's signature on the file.
  bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
  // Why the last Load or LoadFile failed; when several files were tried, kTooCostly or
  // kPastBudget if any of them was refused so.
  SoundRefusal GetLastRefusal() const override { return lastRefusal_; }
  // The list owns the loader. True for a null loader; a loader already in the list is
  // not added twice (false).
  virtual bool Add(ISoundLoader* loader);
  // Opens `name` and decodes it; true on failure, with `sound` left empty.
  virtual bool LoadFile(std::shared_ptr<ISound>& sound, const char* name);

 private:
  // The loader whose signature the file begins with; null for none.
  ISoundLoader* FindBySignature(CFile& file) const;
  // Load, keeping the most telling refusal of the attempts since `lastRefusal_` was
  // reset.
  bool Attempt(std::shared_ptr<ISound>& sound, const std::shared_ptr<CFile>& file);

  CFileFactory* fileFactory_;
  std::vector<std::unique_ptr<ISoundLoader>> loaders_;
  SoundRefusal lastRefusal_ = SoundRefusal::kNotPlayable;
};

}  // namespace velmora
