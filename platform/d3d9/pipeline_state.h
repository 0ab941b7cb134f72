// The render, texture-stage and sampler states a caller sets, held in tables that
// start with the original device's defaults. Internal to the device.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace velmora::platform::d3d9::detail {

struct PipelineState {
  uint32_t render[RENDER_STATE_COUNT];
  uint32_t stage[STAGE_COUNT][TEXTURE_STAGE_STATE_COUNT];
  uint32_t sampler[STAGE_COUNT][SAMPLER_STATE_COUNT];
  uint32_t fvf;

  PipelineState() { ResetToDefaults(); }
  // Blending off, source one, destination zero, counter-clockwise culling, a white
  // texture factor; stage 0 modulates the texture's colour with the vertex colour and
  // selects the texture's alpha, stage 1 is off; arguments texture and current;
  // samplers wrap and take the nearest texel.
  void ResetToDefaults();
};

// Whether a value is one this device can emulate for the state.
bool IsValidRenderState(D3DRENDERSTATETYPE state, uint32_t value);
bool IsValidStageState(D3DTEXTURESTAGESTATETYPE type, uint32_t value);
bool IsValidSamplerState(D3DSAMPLERSTATETYPE type, uint32_t value);

}  // namespace velmora::platform::d3d9::detail
