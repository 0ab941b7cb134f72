/*
 * Plays a map of start times to frames against the singleton millisecond clock. Start fixes the
 * cycle origin and the frame at 0, AddFrame fills the time line, and each draw asks FrameAt which
 * frame covers the elapsed time. FrameAt also moves start_ past end markers, so a draw changes the
 * state the next draw reads. The extent getters look only at the frame at 0.
 */
#include "classes/layer/canimationlayer.h"

#include "classes/system/ctimer.h"

namespace velmora {

void CAnimationLayer::Start(std::shared_ptr<IDisplayObject> first) {
  start_ = CTimer::GetInstance()->GetTime();
  frames_.clear();
  frames_[0] = std::move(first);
}

void CAnimationLayer::AddFrame(std::shared_ptr<IDisplayObject> frame, int32_t time) {
  frames_[time] = std::move(frame);
}

const IDisplayObject* CAnimationLayer::FirstFrame() const {
  auto found = frames_.find(0);
  return found == frames_.end() ? nullptr : found->second.get();
}

int32_t CAnimationLayer::GetWidth() const {
  const IDisplayObject* first = FirstFrame();
  return first ? first->GetWidth() : 0;
}

int32_t CAnimationLayer::GetHeight() const {
  const IDisplayObject* first = FirstFrame();
  return first ? first->GetHeight() : 0;
}

int32_t CAnimationLayer::GetRight() const {
  const IDisplayObject* first = FirstFrame();
  return first ? first->GetRight() : GetX();
}

int32_t CAnimationLayer::GetBottom() const {
  const IDisplayObject* first = FirstFrame();
  return first ? first->GetBottom() : GetY();
}

std::shared_ptr<IDisplayObject> CAnimationLayer::Clone(bool copy) const {
  return copy ? std::shared_ptr<CAnimationLayer>(new CAnimationLayer(*this))
              : std::make_shared<CAnimationLayer>();
}

IDisplayObject* CAnimationLayer::FrameAt(uint32_t now) {
  for (;;) {
    // Unsigned subtraction keeps elapsed right across a wrap of the clock.
    const uint32_t elapsed = now - start_;
    // Before the first entry that has begun, the frame at time 0 stands.
    const IDisplayObject* shown = FirstFrame();
    bool restarted = false;
    for (const auto& [time, frame] : frames_) {
      const uint32_t at = static_cast<uint32_t>(time);
      // Entries come in ascending time, so the first one still ahead ends the search. A negative
      // time sorts first but, cast to uint32_t, is large and counts as ahead.
      if (at > elapsed) return const_cast<IDisplayObject*>(shown);
      if (!frame) {
        // A cycle of length 0 never ends: show nothing rather than spin.
        if (at == 0) return nullptr;
        // Skip every whole cycle that passed at once; the next starts where one ended.
        start_ += at * (elapsed / at);
        restarted = true;
        break;
      }
      shown = frame.get();
    }
    // Past the last entry, with no end marker, nothing is shown.
    if (!restarted) return nullptr;
  }
}

void CAnimationLayer::OnDraw(const CMatrix2D& world, float alpha, int32_t) {
  if (IDisplayObject* frame = FrameAt(CTimer::GetInstance()->GetTime())) frame->Draw(world, alpha);
}

}  // namespace velmora
