/*
 * Charges each sound file's decoder setup only once; a file that would pass the limit is refused
 * and charged nothing.
 */
#include "engine/savedata/foreignmedia.h"

namespace velmora {

bool CForeignMedia::TakeSoundSetup(const std::string& file, uint64_t values) {
  if (soundFiles_.count(file)) return true;
  if (values > kSoundSetupLimit - soundSetupUsed_) return false;
  soundSetupUsed_ += values;
  soundFiles_.insert(file);
  return true;
}

}  // namespace velmora
