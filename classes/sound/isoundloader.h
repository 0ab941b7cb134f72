// Decodes one kind of sound file into a sound source.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class ISound;

class ISoundLoader {
 public:
  virtual ~ISoundLoader() = default;
  // Replaces the content of `extensions` with the extensions this loader reads,
  // without dots.
  virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
  // Opens a new source on the file (from its start); true on failure, with `sound`
  // left empty.
  virtual bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
};

}  // namespace velmora
