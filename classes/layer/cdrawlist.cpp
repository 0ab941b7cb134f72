/*
 * Records and compares frames. A CRecording makes a list the static recording target, and Take
 * appends one entry per layer hook while that target is set. DiffersFrom compares the list entry
 * by entry with the one shown last, and Replay draws the entries with no target set. Only one list
 * records at a time: a newer recording replaces the target, and each one clears the target only if
 * it still names its own list.
 */
#include "classes/layer/cdrawlist.h"

#include "classes/layer/clayer.h"

namespace velmora {

CDrawList* CDrawList::recording_ = nullptr;

CDrawList::~CDrawList() {
  // Clears the target so a destroyed list is not left as it.
  if (recording_ == this) recording_ = nullptr;
}

CDrawList::CRecording::CRecording(CDrawList& list, bool cleared) : list_(list) {
  list.entries_.clear();
  list.cleared_ = cleared;
  // valid_ stays true after the recording ends, until Forget.
  list.valid_ = true;
  recording_ = &list;
}

CDrawList::CRecording::~CRecording() {
  if (recording_ == &list_) recording_ = nullptr;
}

bool CDrawList::Take(CLayer& layer, const CMatrix2D& world, float alpha, int32_t dirty) {
  // With no recording the caller draws by itself.
  if (!recording_) return false;
  const CRect& clip = layer.GetClip();
  recording_->entries_.push_back(Entry{&layer,
                                       world,
                                       alpha,
                                       dirty,
                                       layer.GetSurface().get(),
                                       layer.GetMask().get(),
                                       layer.GetBlendMode(),
                                       layer.GetColorKey(),
                                       {clip.GetX(), clip.GetY(), clip.GetRight(), clip.GetBottom()}});
  return true;
}

void CDrawList::Replay() const {
  // The hooks draw only while no list records.
  CDrawList* recording = recording_;
  recording_ = nullptr;
  for (const Entry& entry : entries_) entry.layer->DrawRecorded(entry.world, entry.alpha, entry.dirty);
  // The target is restored, so a replay inside a recording does not end that recording.
  recording_ = recording;
}

bool CDrawList::Entry::SameLook(const Entry& other) const {
  // A picture or shape changed since the layer last drew (a new picture, mask, clip,
  // scale or rotation) is a change even where the values compare equal.
  if (dirty & IDisplayObject::DIRTY_IMAGE) return false;
  // Floats are compared exactly and surfaces by address, so any change of a matrix component, the
  // opacity or the picture object counts.
  return layer == other.layer && world.a == other.world.a && world.b == other.world.b &&
         world.tx == other.world.tx && world.c == other.world.c && world.d == other.world.d &&
         world.ty == other.world.ty && alpha == other.alpha && surface == other.surface &&
         mask == other.mask && blendMode == other.blendMode && colorKey == other.colorKey &&
         clip[0] == other.clip[0] && clip[1] == other.clip[1] && clip[2] == other.clip[2] &&
         clip[3] == other.clip[3];
}

bool CDrawList::DiffersFrom(const CDrawList& shown) const {
  // An invalid list, a different cleared start or a different number of entries differs without
  // looking further.
  if (!valid_ || !shown.valid_ || cleared_ != shown.cleared_ || entries_.size() != shown.entries_.size())
    return true;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].SameLook(shown.entries_[i])) return true;
  return false;
}

void CDrawList::Forget() {
  entries_.clear();
  valid_ = false;
}

}  // namespace velmora
