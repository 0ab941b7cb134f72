/*
 * Sets the pipeline tables to their starting values, and decides for each render, texture-stage
 * and sampler state which values the device accepts. ResetToDefaults writes only the entries it
 * names, plus fvf. Each validator returns false for any state type its switch does not list, so
 * those states are refused whatever their value.
 */
#include "platform/d3d9/pipeline_state.h"

namespace velmora::platform::d3d9::detail {

void PipelineState::ResetToDefaults() {
  render[D3DRS_ALPHABLENDENABLE] = 0;
  render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  render[D3DRS_CULLMODE] = D3DCULL_CCW;
  render[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < STAGE_COUNT; ++i) {
    // Only stage 0 gets a working colour and alpha op. Every later stage starts disabled, while
    // its arguments and sampler match stage 0.
    stage[i][D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    stage[i][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stage[i][D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stage[i][D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    stage[i][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stage[i][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    sampler[i][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[i][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[i][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[i][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
  }
  fvf = 0;
}

namespace {

// Only these six factors pass. Any other blend value makes SRCBLEND or DESTBLEND invalid.
bool IsBlendFactor(uint32_t value) {
  switch (value) {
    case D3DBLEND_ZERO:
    case D3DBLEND_ONE:
    case D3DBLEND_SRCCOLOR:
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_INVDESTCOLOR:
      return true;
    default:
      return false;
  }
}

bool IsTextureOp(uint32_t value) {
  switch (value) {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_ADD:
    case D3DTOP_BLENDCURRENTALPHA:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsValidRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
  switch (state) {
    case D3DRS_ALPHABLENDENABLE:
      // Strictly 0 or 1. A nonzero "true" such as 2 is refused.
      return value <= 1;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
      return IsBlendFactor(value);
    case D3DRS_CULLMODE:
      return value == D3DCULL_NONE || value == D3DCULL_CW || value == D3DCULL_CCW;
    case D3DRS_TEXTUREFACTOR:
      // Every 32-bit value is a colour, so none is refused.
      return true;
    default:
      return false;
  }
}

bool IsValidStageState(D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      return IsTextureOp(value);
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      // The tests are equality checks, so a source with a modifier bit ORed in is refused.
      return value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE ||
             value == D3DTA_TFACTOR;
    default:
      return false;
  }
}

bool IsValidSamplerState(D3DSAMPLERSTATETYPE type, uint32_t value) {
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
      return value == D3DTADDRESS_WRAP || value == D3DTADDRESS_CLAMP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
      // Only nearest and linear filtering pass, for both magnification and minification.
      return value == D3DTEXF_POINT || value == D3DTEXF_LINEAR;
    default:
      return false;
  }
}

}  // namespace velmora::platform::d3d9::detail
