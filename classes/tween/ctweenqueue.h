// A tween that runs other tweens one after another, front to back.
//
// The queue owns its tweens: it deletes each one as it completes, when it is aborted
// or finished, and in its destructor (there without calling anything on them).
#pragma once

#include <cstdint>
#include <deque>

#include "classes/tween/itween.h"

namespace velmora {

class CTweenQueue : public ITween {
 public:
  CTweenQueue() = default;
  ~CTweenQueue() override;
  CTweenQueue(const CTweenQueue&) = delete;
  CTweenQueue& operator=(const CTweenQueue&) = delete;

  // Appends at the back and takes ownership.
  void Add(ITween* tween);

  // A tween that completes lets the next one start in the same call.
  bool Update(uint32_t now) override;
  // Abort or finish every remaining tween in order and drop them all.
  void Abort() override;
  void Finish() override;
  void DropFinishHandlersIf(const FinishHandlerTest& drop) override;

 private:
  void Drain(void (ITween::*stop)());

  std::deque<ITween*> tweens_;
  // The front tween while its Update runs. A completion handler inside that update may
  // abort or finish this queue; the tween is then taken out but deleted only once its
  // Update has returned.
  ITween* updating_ = nullptr;
  bool updatingDropped_ = false;
};

}  // namespace velmora
