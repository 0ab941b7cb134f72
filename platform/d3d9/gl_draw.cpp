// The fixed-function states and the draw call of the device.
#include "platform/d3d9/gl_device.h"

namespace velmora::platform::d3d9::detail {
namespace {

constexpr uint32_t kFvfOneTexture = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kFvfTwoTextures = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

GLenum BlendFactor(uint32_t value) {
  switch (value) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

// Positions keep the original device's numbers (y grows downwards) and GL sees them
// unchanged, so a triangle that turns clockwise on the screen turns counter-clockwise
// for GL.
GLenum CulledFace(uint32_t mode) {
  if (mode == D3DCULL_CCW) return GL_BACK;
  if (mode == D3DCULL_CW) return GL_FRONT;
  return GL_NONE;
}

GLint Wrap(uint32_t address) {
  return address == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

GLint Filter(uint32_t filter) {
  return filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
}

}  // namespace

Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= STAGE_COUNT) return RESULT_INVALID_CALL;
  auto* gl = static_cast<GlTexture*>(texture);
  if (gl && gl->LevelSurface()->Owner() != this) return RESULT_INVALID_CALL;
  textures_[stage] = gl;
  return D3D_OK;
}

Result GlDevice::GetTexture(uint32_t stage, Texture** texture) {
  if (stage >= STAGE_COUNT || !texture) return RESULT_INVALID_CALL;
  *texture = textures_[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

Result GlDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
  if (!IsValidRenderState(state, value)) return RESULT_INVALID_CALL;
  state_.render[state] = value;
  return D3D_OK;
}

Result GlDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
  if (state >= RENDER_STATE_COUNT || !value) return RESULT_INVALID_CALL;
  *value = state_.render[state];
  return D3D_OK;
}

Result GlDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
  if (stage >= STAGE_COUNT || !IsValidStageState(type, value)) return RESULT_INVALID_CALL;
  state_.stage[stage][type] = value;
  return D3D_OK;
}

Result GlDevice::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) {
  if (stage >= STAGE_COUNT || type >= TEXTURE_STAGE_STATE_COUNT || !value) return RESULT_INVALID_CALL;
  *value = state_.stage[stage][type];
  return D3D_OK;
}

Result GlDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
  if (sampler >= STAGE_COUNT || !IsValidSamplerState(type, value)) return RESULT_INVALID_CALL;
  state_.sampler[sampler][type] = value;
  return D3D_OK;
}

Result GlDevice::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) {
  if (sampler >= STAGE_COUNT || type >= SAMPLER_STATE_COUNT || !value) return RESULT_INVALID_CALL;
  *value = state_.sampler[sampler][type];
  return D3D_OK;
}

Result GlDevice::SetVertexShader(void* shader) {
  return shader ? RESULT_INVALID_CALL : D3D_OK;
}

Result GlDevice::SetFVF(uint32_t fvf) {
  if (fvf != kFvfOneTexture && fvf != kFvfTwoTextures) return RESULT_INVALID_CALL;
  state_.fvf = fvf;
  return D3D_OK;
}

Result GlDevice::GetFVF(uint32_t* fvf) {
  if (!fvf) return RESULT_INVALID_CALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

void GlDevice::ApplyPipeline() {
  GlStateCache& cache = *cache_;
  cache.UseProgram(program_->Id());
  BindTarget(*renderTarget_->Target());
  const RenderTargetView& view = *renderTarget_->Target();
  program_->SetTargetSize(view.width, view.height);
  bool stageTextures[STAGE_COUNT];
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    GlTexture* texture = textures_[stage];
    stageTextures[stage] = texture != nullptr;
    if (!texture) continue;
    cache.BindTexture(static_cast<int>(stage), texture->Id());
    const uint32_t* sampler = state_.sampler[stage];
    cache.SetSampler(static_cast<int>(stage), Wrap(sampler[D3DSAMP_ADDRESSU]),
                     Wrap(sampler[D3DSAMP_ADDRESSV]), Filter(sampler[D3DSAMP_MAGFILTER]),
                     Filter(sampler[D3DSAMP_MINFILTER]));
  }
  program_->SetStages(state_, stageTextures[0], stageTextures[1]);
  cache.SetBlend(state_.render[D3DRS_ALPHABLENDENABLE] != 0, BlendFactor(state_.render[D3DRS_SRCBLEND]),
                 BlendFactor(state_.render[D3DRS_DESTBLEND]));
  cache.SetCull(CulledFace(state_.render[D3DRS_CULLMODE]));
}

Result GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
  uint32_t expectedStride = state_.fvf == kFvfTwoTextures ? 36 : 28;
  if (type != D3DPT_TRIANGLEFAN || primitiveCount == 0 || !vertices || state_.fvf == 0 ||
      stride != expectedStride || !inScene_)
    return RESULT_INVALID_CALL;
  if (lost_) return D3D_OK;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  ApplyPipeline();
  uint32_t vertexCount = primitiveCount + 2;
  cache_->BindVertexArray(vertexArrays_[state_.fvf == kFvfTwoTextures ? 1 : 0]);
  cache_->BindArrayBuffer(vertexBuffer_);
  // A fresh store each time: GL need not wait for the previous draw to finish with it.
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, vertices, GL_STREAM_DRAW);
  gl_.DrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertexCount));
  ++statistics_.draws;
  return D3D_OK;
}

}  // namespace velmora::platform::d3d9::detail
