/*
 * Runs owned tweens strictly front to back, advancing only the front one, and deletes each once it
 * ends or is drained. Update and Drain share updating_ and updatingDropped_: when a handler inside
 * the front tween's Update aborts or finishes this queue, Drain pops that tween but leaves
 * deleting it to Update, after that call returns.
 */
#include "classes/tween/ctweenqueue.h"

namespace velmora {

CTweenQueue::~CTweenQueue() {
  for (ITween* tween : tweens_) delete tween;
}

void CTweenQueue::Add(ITween* tween) {
  if (tween) tweens_.push_back(tween);
}

void CTweenQueue::DropFinishHandlersIf(const FinishHandlerTest& drop) {
  for (ITween* tween : tweens_) tween->DropFinishHandlersIf(drop);
}

bool CTweenQueue::Update(uint32_t now) {
  while (!tweens_.empty()) {
    ITween* front = tweens_.front();
    updating_ = front;
    const bool ended = front->Update(now);
    updating_ = nullptr;
    // Drain has already popped this tween, so it is only deleted here, and the loop goes on with
    // whatever the queue now holds.
    if (updatingDropped_) {
      updatingDropped_ = false;
      delete front;
      continue;
    }
    if (!ended) return false;
    tweens_.pop_front();
    delete front;
  }
  return true;
}

void CTweenQueue::Abort() {
  Drain(&ITween::Abort);
}

void CTweenQueue::Finish() {
  Drain(&ITween::Finish);
}

void CTweenQueue::Drain(void (ITween::*stop)()) {
  while (!tweens_.empty()) {
    // Out of the queue before its handler runs, which may reach this queue again.
    ITween* front = tweens_.front();
    tweens_.pop_front();
    (front->*stop)();
    if (front == updating_) {
      updatingDropped_ = true;
    } else {
      delete front;
    }
  }
}

}  // namespace velmora
