/*
 * Charges each layer by a weak holder, each at the most it was ever charged. Refuses measures what
 * a block adds against the room left, and Take records the raised charges. Forget returns the
 * charges of layers whose holders expired.
 */
#include "engine/savedata/foreign/framearea.h"

#include <algorithm>
#include <iterator>

namespace velmora {

int64_t CFrameArea::More(const std::vector<DrawnArea>& areas) const {
  int64_t more = 0;
  for (const DrawnArea& area : areas) {
    auto found = charged_.find(area.holder);
    const int64_t before = found != charged_.end() ? found->second : 0;
    const int64_t charge = ChargeOf(area);
    // Only a rise counts. A layer charged 100 adds 0 for an area of 60, and 50 for one of 150.
    if (charge > before) more += charge - before;
    // Past the bound whatever the rest adds.
    if (more > bound_) break;
  }
  return more;
}

bool CFrameArea::Refuses(const std::vector<DrawnArea>& areas) {
  const int64_t more = More(areas);
  // Expired layers are forgotten only when the areas would not fit, and then the room is checked
  // again.
  if (more <= bound_ - used_) return false;
  Forget();
  if (more <= bound_ - used_) return false;
  ++refusals_;
  return true;
}

void CFrameArea::Take(const std::vector<DrawnArea>& areas) {
  for (const DrawnArea& area : areas) {
    int64_t& charged = charged_[area.holder];
    const int64_t charge = ChargeOf(area);
    if (charge <= charged) continue;
    used_ += charge - charged;
    charged = charge;
  }
  // If 10 entries were left after the last forgetting, the next one comes at 84 entries.
  if (charged_.size() >= 2 * chargedAfterForgetting_ + kForgetAtLeast) Forget();
}

int64_t CFrameArea::Charged() {
  Forget();
  return used_;
}

void CFrameArea::Forget() {
  for (auto charged = charged_.begin(); charged != charged_.end();) {
    // An expired holder means the layer is gone, so its charge is given back.
    if (!charged->first.expired()) {
      ++charged;
      continue;
    }
    used_ -= charged->second;
    charged = charged_.erase(charged);
  }
  chargedAfterForgetting_ = charged_.size();
}

}  // namespace velmora
