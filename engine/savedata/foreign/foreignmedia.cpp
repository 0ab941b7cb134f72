#include "engine/savedata/foreign/foreignmedia.h"

#include <utility>

namespace velmora {
namespace {

// Gives the setup's room back when the decoder that holds it goes; it keeps the budget
// alive until then.
struct HeldSetup {
  HeldSetup(std::shared_ptr<CForeignMedia> media, uint64_t& held, uint64_t values)
      : media(std::move(media)), held(held), values(values) {
    held += values;
  }
  ~HeldSetup() { held -= values; }
  HeldSetup(const HeldSetup&) = delete;
  HeldSetup& operator=(const HeldSetup&) = delete;

  std::shared_ptr<CForeignMedia> media;
  uint64_t& held;
  uint64_t values;
};

}  // namespace

std::shared_ptr<void> CForeignMedia::HoldSoundSetup(uint64_t values) {
  if (values > kSoundSetupLimit - soundSetupHeld_) return nullptr;
  return std::make_shared<HeldSetup>(shared_from_this(), soundSetupHeld_, values);
}

}  // namespace velmora
