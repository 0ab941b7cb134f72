// The system variables and the volumes.
//
// Holds only what the engine needs so far: no facts are registered and the volume
// variables are not applied. The system variables arrive with their own change.
#include "engine/cvelmora.h"

namespace velmora {

void CVelmora::RegisterSystemVariables() {
  // A direction change before the registration is not reported.
  screenDirectionPrevious = screenDirection;
}

void CVelmora::ApplyVolumes() {}

}  // namespace velmora
