/*
 * Wraps each GL setter the device uses with a comparison against the value last sent, so GL is
 * called only when the value differs. Each call that does go out bumps the shared change counter;
 * a texture bind that also switches the active unit counts twice. Initialize must run first with
 * the context current. It issues every tracked setting without comparing, so the cached fields
 * match GL from then on, and it does not count. After that, every change to tracked state must go
 * through these methods. A direct GL call would leave a stale cached value, and a later needed
 * call would then be skipped. Deleted textures and framebuffers must be reported through the
 * Forget methods.
 */
#include "platform/d3d9/gl_state_cache.h"

namespace velmora::platform::d3d9::detail {

void GlStateCache::Initialize(const std::array<GLuint, kUnits>& samplers) {
  samplers_ = samplers;
  for (int unit = 0; unit < kUnits; ++unit) {
    // Units are visited in turn, so the active unit ends on the last one; it is reset to unit 0
    // after the loop.
    gl_.ActiveTexture(GL_TEXTURE0 + unit);
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.BindSampler(unit, samplers_[unit]);
    SamplerValues& values = samplerValues_[unit];
    // Each unit starts with repeat wrapping and nearest filtering on both axes. These values are
    // stored before being sent so that cache and sampler agree.
    values = {GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST};
    gl_.SamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_S, values.wrapS);
    gl_.SamplerParameteri(samplers_[unit], GL_TEXTURE_WRAP_T, values.wrapT);
    gl_.SamplerParameteri(samplers_[unit], GL_TEXTURE_MAG_FILTER, values.magFilter);
    gl_.SamplerParameteri(samplers_[unit], GL_TEXTURE_MIN_FILTER, values.minFilter);
  }
  gl_.ActiveTexture(GL_TEXTURE0);
  activeUnit_ = 0;
  textures_ = {};
  gl_.UseProgram(0);
  program_ = 0;
  gl_.BindVertexArray(0);
  vertexArray_ = 0;
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
  arrayBuffer_ = 0;
  gl_.Disable(GL_BLEND);
  blend_ = false;
  gl_.BlendFunc(GL_ONE, GL_ZERO);
  blendSource_ = GL_ONE;
  blendDestination_ = GL_ZERO;
  gl_.Disable(GL_CULL_FACE);
  // Front face is set to counter-clockwise only here; cull_ tracks only which face is culled, with
  // GL_NONE meaning culling is off.
  gl_.FrontFace(GL_CCW);
  cull_ = GL_NONE;
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  alphaWrite_ = true;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // Binding 0 to GL_FRAMEBUFFER sets both the draw and the read target, so both cached bindings
  // reset together.
  drawFramebuffer_ = readFramebuffer_ = 0;
  gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // A row length of 0 makes GL take rows as wide as the transfer itself; 4 is GL's default
  // alignment.
  unpackRow_ = packRow_ = 0;
  unpackAlignment_ = packAlignment_ = 4;
  // Depth and scissor tests are switched off once and are not tracked; no method here turns them
  // back on.
  gl_.Disable(GL_DEPTH_TEST);
  gl_.Disable(GL_SCISSOR_TEST);
  // -1 matches no real size, so the first Viewport call always reaches GL.
  viewportWidth_ = viewportHeight_ = -1;
}

void GlStateCache::UseProgram(GLuint program) {
  if (program_ == program) return;
  gl_.UseProgram(program);
  program_ = program;
  Count();
}

void GlStateCache::BindVertexArray(GLuint vertexArray) {
  if (vertexArray_ == vertexArray) return;
  gl_.BindVertexArray(vertexArray);
  vertexArray_ = vertexArray;
  Count();
}

void GlStateCache::BindArrayBuffer(GLuint buffer) {
  if (arrayBuffer_ == buffer) return;
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer);
  arrayBuffer_ = buffer;
  Count();
}

void GlStateCache::BindTexture(int unit, GLuint texture) {
  if (textures_[unit] == texture) return;
  // The active unit changes only when needed and stays where it was left. For example, binding a
  // texture on unit 1 while unit 0 is active adds 2 changes, and a second bind on unit 1 adds 1.
  if (activeUnit_ != unit) {
    gl_.ActiveTexture(GL_TEXTURE0 + unit);
    activeUnit_ = unit;
    Count();
  }
  gl_.BindTexture(GL_TEXTURE_2D, texture);
  textures_[unit] = texture;
  Count();
}

// GL uses a bound sampler object's parameters in place of the texture's own, so wrap and filter go
// to the unit's sampler. Each of the four values is compared and counted separately. unit must be
// 0 or 1, because the arrays are indexed without a check.
void GlStateCache::SetSampler(int unit, GLint wrapS, GLint wrapT, GLint magFilter, GLint minFilter) {
  SamplerValues& values = samplerValues_[unit];
  GLuint sampler = samplers_[unit];
  auto set = [&](GLint& stored, GLenum name, GLint value) {
    if (stored == value) return;
    gl_.SamplerParameteri(sampler, name, value);
    stored = value;
    Count();
  };
  set(values.wrapS, GL_TEXTURE_WRAP_S, wrapS);
  set(values.wrapT, GL_TEXTURE_WRAP_T, wrapT);
  set(values.magFilter, GL_TEXTURE_MAG_FILTER, magFilter);
  set(values.minFilter, GL_TEXTURE_MIN_FILTER, minFilter);
}

void GlStateCache::SetBlend(bool enabled, GLenum source, GLenum destination) {
  if (blend_ != enabled) {
    enabled ? gl_.Enable(GL_BLEND) : gl_.Disable(GL_BLEND);
    blend_ = enabled;
    Count();
  }
  // While blending is off the blend function is neither sent nor cached, so a later enable is
  // compared with the last function actually set. For example, enabling with an unchanged function
  // costs 1 change, not 2.
  if (!enabled) return;
  if (blendSource_ == source && blendDestination_ == destination) return;
  gl_.BlendFunc(source, destination);
  blendSource_ = source;
  blendDestination_ = destination;
  Count();
}

void GlStateCache::SetCull(GLenum face) {
  if (cull_ == face) return;
  if (face == GL_NONE) {
    gl_.Disable(GL_CULL_FACE);
  } else {
    // Culling is enabled only when coming from GL_NONE; switching between GL_FRONT and GL_BACK
    // needs only CullFace.
    if (cull_ == GL_NONE) gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(face);
  }
  cull_ = face;
  Count();
}

void GlStateCache::SetAlphaWrite(bool write) {
  if (alphaWrite_ == write) return;
  // Red, green and blue are always written; only the alpha channel's write mask is toggled.
  gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, write ? GL_TRUE : GL_FALSE);
  alphaWrite_ = write;
  Count();
}

void GlStateCache::BindDrawFramebuffer(GLuint framebuffer) {
  if (drawFramebuffer_ == framebuffer) return;
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  drawFramebuffer_ = framebuffer;
  Count();
}

void GlStateCache::BindReadFramebuffer(GLuint framebuffer) {
  if (readFramebuffer_ == framebuffer) return;
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  readFramebuffer_ = framebuffer;
  Count();
}

void GlStateCache::Viewport(int32_t width, int32_t height) {
  if (viewportWidth_ == width && viewportHeight_ == height) return;
  gl_.Viewport(0, 0, width, height);
  viewportWidth_ = width;
  viewportHeight_ = height;
  Count();
}

void GlStateCache::UnpackRows(int32_t rowPixels, int32_t bytesPerPixel) {
  // Four-byte pixels use alignment 4 and anything else uses 1, so GL steps exactly
  // rowPixels*bytesPerPixel bytes per row. For example, A8 with rowPixels 12 gives 12-byte rows.
  int32_t alignment = bytesPerPixel == 4 ? 4 : 1;
  if (unpackAlignment_ != alignment) {
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    unpackAlignment_ = alignment;
    Count();
  }
  if (unpackRow_ != rowPixels) {
    gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    unpackRow_ = rowPixels;
    Count();
  }
}

void GlStateCache::PackRows(int32_t rowPixels, int32_t bytesPerPixel) {
  int32_t alignment = bytesPerPixel == 4 ? 4 : 1;
  if (packAlignment_ != alignment) {
    gl_.PixelStorei(GL_PACK_ALIGNMENT, alignment);
    packAlignment_ = alignment;
    Count();
  }
  if (packRow_ != rowPixels) {
    gl_.PixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
    packRow_ = rowPixels;
    Count();
  }
}

// A texture can sit on more than one unit, so every slot is checked. No GL call is made here, so
// nothing is counted.
void GlStateCache::ForgetTexture(GLuint texture) {
  for (GLuint& bound : textures_)
    if (bound == texture) bound = 0;
}

void GlStateCache::ForgetFramebuffer(GLuint framebuffer) {
  if (drawFramebuffer_ == framebuffer) drawFramebuffer_ = 0;
  if (readFramebuffer_ == framebuffer) readFramebuffer_ = 0;
}

}  // namespace velmora::platform::d3d9::detail
