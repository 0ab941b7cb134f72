// The tween registry: owns every running tween of the process under an integer id,
// advances them all once per frame and deletes those that have ended.
//
// Whoever starts a tween registers it and keeps only the id (0 means no tween). Ids
// count up from 1. Tweens registered while the frame step runs (by completion handlers)
// wait aside and are first updated in the next frame, but are found at once. Game
// thread only.
#pragma once

#include <cstdint>

#include "classes/tween/itween.h"
#include "classes/tween/ttween.h"

namespace velmora {

// Takes ownership and returns the new id; 0 (nothing registered) for a null tween.
int32_t RegisterTween(ITween* tween);
// The frame step: updates every active tween with the frame's clock value and deletes
// those that report they have ended.
void UpdateTweens(uint32_t now);
// Unknown ids are ignored. An aborted or finished tween is deleted by the next step.
void AbortTween(int32_t id);
void FinishTween(int32_t id);
bool IsTweenActive(int32_t id);
// Null when the id is unknown or names another kind of tween (a queue).
TTween<int>* FindTween(int32_t id);
// Deletes every active tween; called once at exit.
void ClearTweens();
// Removes, from every registered tween, the completion handlers for which `drop` is true
// (ITween::DropFinishHandlersIf).
void DropTweenFinishHandlersIf(const ITween::FinishHandlerTest& drop);

}  // namespace velmora
