// The textual layer parameters of the script tags ("left", "alpha", "xscale", "clip",
// "layermode" and the rest), applied to a display object through its setters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classes/layer/idisplayobject.h"
#include "classes/script/cscriptparams.h"

namespace velmora {

// Applies every known key present in `params`, in a fixed order; other keys are left
// to the calling tag. Numbers read as the C library's atoi; a malformed clip or an
// unknown layer mode is skipped.
void ApplyLayerParams(const std::shared_ptr<IDisplayObject>& target, const CScriptParams& params);

// A percentage as a 16.16 factor: whole hundreds exactly, the rest rounded toward zero
// (150 gives 98304, 33 gives 21626, -150 gives -98304). Kept within int32.
int32_t PercentTo16_16(int32_t percent);

}  // namespace velmora
