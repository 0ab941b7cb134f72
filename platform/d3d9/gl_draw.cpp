// The fixed-function states and the draw call of the device.
#include <cstring>
#include <string>

#include "platform/d3d9/gl_device.h"

namespace velmora::platform::d3d9::detail {
namespace {

// These are the only two vertex formats accepted: a pretransformed position, a colour, and one or
// two coordinate sets. SetFVF rejects any other value.
constexpr uint32_t kFvfOneTexture = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kFvfTwoTextures = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Maps a blend value to its GL factor; any value not listed here becomes GL_ONE.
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
  // CCW culls the triangles that are counter-clockwise on screen, which GL sees as clockwise, so
  // they are back faces when front faces are counter-clockwise.
  if (mode == D3DCULL_CCW) return GL_BACK;
  if (mode == D3DCULL_CW) return GL_FRONT;
  return GL_NONE;
}

// Only clamp maps to edge clamping; every other address mode repeats.
GLint Wrap(uint32_t address) {
  return address == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

// Only linear filtering maps to GL_LINEAR; any other filter value samples nearest.
GLint Filter(uint32_t filter) {
  return filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
}

}  // namespace

Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= STAGE_COUNT) return RESULT_INVALID_CALL;
  auto* gl = static_cast<GlTexture*>(texture);
  if (gl && gl->LevelSurface()->Owner() != this) return RESULT_INVALID_CALL;
  // Stores the texture without adding a reference, and Unregister clears the slot when the texture
  // goes away. A null texture unbinds the stage.
  textures_[stage] = gl;
  return D3D_OK;
}

Result GlDevice::GetTexture(uint32_t stage, Texture** texture) {
  if (stage >= STAGE_COUNT || !texture) return RESULT_INVALID_CALL;
  *texture = textures_[stage];
  // The getter adds a reference for the caller.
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
  // Only the fixed-function path exists: a null shader succeeds and any other shader is refused.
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

bool BatchDraw::SameState(const BatchDraw& other) const {
  // Blend factors only matter when blending is on, so two unblended draws with different factors
  // still count as the same state.
  return program == other.program && textures == other.textures && samplers == other.samplers &&
         blend == other.blend &&
         (!blend || (blendSource == other.blendSource && blendDestination == other.blendDestination)) &&
         cull == other.cull && textureFactor == other.textureFactor;
}

Result GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) {
  const bool twoTextures = state_.fvf == kFvfTwoTextures;
  uint32_t expectedStride = twoTextures ? 36 : 28;
  // Accepts only triangle fans inside a scene, with a stride that matches the current FVF (28 or
  // 36). The draw is not sent to GL here: it waits in the batch until FlushDraws.
  if (type != D3DPT_TRIANGLEFAN || primitiveCount == 0 || !vertices || state_.fvf == 0 ||
      stride != expectedStride || !inScene_)
    return RESULT_INVALID_CALL;
  // While lost the draw is dropped but reported as done.
  if (lost_) return D3D_OK;
  if (!MakeCurrent()) return RESULT_INVALID_CALL;
  ++statistics_.draws;

  BatchDraw draw;
  std::string error;
  // The program is chosen from the state and from whether stages 0 and 1 have textures.
  draw.program = programs_->Select(state_, textures_[0] != nullptr, textures_[1] != nullptr, error);
  if (!draw.program) {
    SDL_SetError("velmora: a fixed-function program did not build: %s", error.c_str());
    return RESULT_NOT_AVAILABLE;
  }
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    GlTexture* texture = textures_[stage];
    draw.textures[stage] = texture ? texture->Id() : 0;
    const uint32_t* sampler = state_.sampler[stage];
    // Stages without a texture get name 0 and zeroed sampler values, so they compare equal
    // whatever their sampler state holds.
    draw.samplers[stage] =
        texture ? std::array<GLint, 4>{Wrap(sampler[D3DSAMP_ADDRESSU]), Wrap(sampler[D3DSAMP_ADDRESSV]),
                                       Filter(sampler[D3DSAMP_MAGFILTER]), Filter(sampler[D3DSAMP_MINFILTER])}
                : std::array<GLint, 4>{};
  }
  draw.blend = state_.render[D3DRS_ALPHABLENDENABLE] != 0;
  draw.blendSource = BlendFactor(state_.render[D3DRS_SRCBLEND]);
  draw.blendDestination = BlendFactor(state_.render[D3DRS_DESTBLEND]);
  draw.cull = CulledFace(state_.render[D3DRS_CULLMODE]);
  draw.textureFactor = state_.render[D3DRS_TEXTUREFACTOR];
  // Records the batch index of this draw's first vertex.
  draw.first = static_cast<GLint>(batchVertices_.size());

  // The fan becomes triangles, so that runs of draws in one state are one GL draw; the
  // triangles cover the same pixels in the same order.
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  auto vertexAt = [&](uint32_t index) {
    BatchVertex vertex{};
    // Copies stride bytes into a zeroed vertex, so a 28-byte vertex keeps its second coordinate
    // pair at 0.
    std::memcpy(&vertex, bytes + static_cast<size_t>(index) * stride, stride);
    return vertex;
  };
  const BatchVertex centre = vertexAt(0);
  BatchVertex previous = vertexAt(1);
  // A fan of n triangles uses n+2 vertices, and triangle i is (0, i+1, i+2). For 2 triangles over
  // vertices 0..3 this gives (0,1,2) and (0,2,3), which is 6 batch vertices.
  for (uint32_t i = 0; i < primitiveCount; ++i) {
    BatchVertex next = vertexAt(i + 2);
    batchVertices_.push_back(centre);
    batchVertices_.push_back(previous);
    batchVertices_.push_back(next);
    previous = next;
  }
  draw.count = static_cast<GLsizei>(primitiveCount * 3);
  // A draw in the same state as the last one extends it; each draw's vertices directly follow the
  // previous draw's, so the run stays contiguous.
  if (!batchDraws_.empty() && batchDraws_.back().SameState(draw))
    batchDraws_.back().count += draw.count;
  else
    batchDraws_.push_back(draw);
  return D3D_OK;
}

// Uploads every gathered vertex once, then for each run sets the program, target size, texture
// factor, textures, samplers, blend and cull through the cache before drawing. The batch is empty
// afterwards.
void GlDevice::FlushDraws() {
  if (batchDraws_.empty()) return;
  // Without a window the batch is thrown away, since it can never be drawn.
  if (!MakeCurrent()) {
    batchVertices_.clear();
    batchDraws_.clear();
    return;
  }
  GlStateCache& cache = *cache_;
  const RenderTargetView& view = *renderTarget_->Target();
  BindTarget(view);
  cache.BindVertexArray(vertexArray_);
  cache.BindArrayBuffer(vertexBuffer_);
  // A fresh store each time: GL need not wait for the previous frame to finish with it.
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batchVertices_.size() * sizeof(BatchVertex)),
                 batchVertices_.data(), GL_STREAM_DRAW);
  ++statistics_.vertexUploads;
  for (const BatchDraw& draw : batchDraws_) {
    cache.UseProgram(draw.program->Id());
    draw.program->SetTargetSize(gl_, view.width, view.height, statistics_.glStateChanges);
    draw.program->SetTextureFactor(gl_, draw.textureFactor, statistics_.glStateChanges);
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      // Stages with no texture leave their unit's binding as it was.
      if (!draw.textures[stage]) continue;
      const int unit = static_cast<int>(stage);
      cache.BindTexture(unit, draw.textures[stage]);
      const std::array<GLint, 4>& sampler = draw.samplers[stage];
      cache.SetSampler(unit, sampler[0], sampler[1], sampler[2], sampler[3]);
    }
    cache.SetBlend(draw.blend, draw.blendSource, draw.blendDestination);
    cache.SetCull(draw.cull);
    gl_.DrawArrays(GL_TRIANGLES, draw.first, draw.count);
    ++statistics_.glDraws;
  }
  batchVertices_.clear();
  batchDraws_.clear();
}

void GlDevice::FlushDrawsUsing(GLuint texture) {
  // Checks only stages 0 and 1. A match flushes the whole batch, not only the draws that use the
  // texture.
  for (const BatchDraw& draw : batchDraws_) {
    if (draw.textures[0] == texture || draw.textures[1] == texture) {
      FlushDraws();
      return;
    }
  }
}

}  // namespace velmora::platform::d3d9::detail
