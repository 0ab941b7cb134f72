#include "classes/tween/tweenregistry.h"

#include <limits>
#include <unordered_map>
#include <vector>

namespace velmora {
namespace {

struct Registry {
  using Map = std::unordered_map<int32_t, ITween*>;

  // A null entry is a tween deleted during the current step or clear; it counts as absent.
  Map active;
  // Registered while the step or a clear runs; joined to the active map afterwards.
  Map pending;
  // Ids to erase once the step is over; keeps its capacity, so a step allocates nothing.
  std::vector<int32_t> ended;
  int32_t nextId = 1;
  bool updating = false;
  bool clearing = false;
  // The tween whose Update the step is running; a clear inside it leaves its deletion to
  // the step.
  ITween* current = nullptr;

  bool Holds(int32_t id) const { return active.count(id) != 0 || pending.count(id) != 0; }

  int32_t TakeId() {
    // After 2^31 - 1 registrations the count starts again at 1, passing over ids still
    // held by long-running tweens.
    int32_t id;
    do {
      id = nextId;
      nextId = nextId == std::numeric_limits<int32_t>::max() ? 1 : nextId + 1;
    } while (Holds(id));
    return id;
  }

  ITween* Find(int32_t id) const {
    auto found = active.find(id);
    if (found != active.end() && found->second) return found->second;
    found = pending.find(id);
    return found != pending.end() ? found->second : nullptr;
  }
};

Registry& State() {
  static Registry registry;
  return registry;
}

// Called from a completion handler inside the step: the walk goes on over null entries,
// and the tween being updated is deleted by the step once its Update returns.
void ClearDuringStep(Registry& registry) {
  for (auto& [id, slot] : registry.active) {
    ITween* tween = slot;
    if (!tween) continue;
    slot = nullptr;
    registry.ended.push_back(id);
    if (tween != registry.current) delete tween;
  }
}

}  // namespace

int32_t RegisterTween(ITween* tween) {
  if (!tween) return 0;
  Registry& registry = State();
  const int32_t id = registry.TakeId();
  (registry.updating || registry.clearing ? registry.pending : registry.active).emplace(id, tween);
  return id;
}

void UpdateTweens(uint32_t now) {
  Registry& registry = State();
  // A handler that runs the step again would walk the map inside its own walk.
  if (registry.updating || registry.clearing) return;
  registry.updating = true;
  // Nothing inserts into or erases from the active map during the walk: registrations go
  // to the pending map and deleted tweens leave null entries behind.
  for (auto& [id, slot] : registry.active) {
    ITween* tween = slot;
    if (!tween) continue;
    registry.current = tween;
    const bool ended = tween->Update(now);
    registry.current = nullptr;
    if (!slot) {  // cleared from inside its own update
      delete tween;
      continue;
    }
    if (!ended) continue;
    // The entry is emptied before the tween is deleted: the destructor of its setter (a
    // layer it holds, say) may abort tweens by id, this one's included.
    slot = nullptr;
    registry.ended.push_back(id);
    delete tween;
  }
  registry.updating = false;
  for (int32_t id : registry.ended) registry.active.erase(id);
  registry.ended.clear();
  registry.active.merge(registry.pending);
}

void AbortTween(int32_t id) {
  if (ITween* tween = State().Find(id)) tween->Abort();
}

void FinishTween(int32_t id) {
  if (ITween* tween = State().Find(id)) tween->Finish();
}

bool IsTweenActive(int32_t id) {
  return State().Find(id) != nullptr;
}

TTween<int>* FindTween(int32_t id) {
  return dynamic_cast<TTween<int>*>(State().Find(id));
}

void DropTweenFinishHandlersIf(const ITween::FinishHandlerTest& drop) {
  // Changes no map: it may run from a completion handler inside the step.
  Registry& registry = State();
  for (const Registry::Map* tweens : {&registry.active, &registry.pending})
    for (const auto& [id, tween] : *tweens)
      if (tween) tween->DropFinishHandlersIf(drop);
}

void ClearTweens() {
  Registry& registry = State();
  if (registry.clearing) return;
  if (registry.updating) {
    ClearDuringStep(registry);
    return;
  }
  registry.clearing = true;
  // Destructors may register tweens (into the pending map); those go too.
  while (!registry.active.empty()) {
    for (auto& [id, slot] : registry.active) {
      ITween* tween = slot;
      if (!tween) continue;
      // Emptied first, as in the step: a destructor may look ids up.
      slot = nullptr;
      delete tween;
    }
    registry.active.clear();
    registry.active.merge(registry.pending);
  }
  registry.clearing = false;
}

}  // namespace velmora
