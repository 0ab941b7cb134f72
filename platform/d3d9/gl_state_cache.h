// The GL state the device has set, kept so that GL is called only where a new value
// differs. GL is never asked for its state: the cache starts by setting every piece it
// tracks once. Internal to the device.
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d9/gl_functions.h"

namespace velmora::platform::d3d9::detail {

class GlStateCache {
 public:
  static constexpr int kUnits = 2;

  GlStateCache(const GlFunctions& gl, uint64_t& changes) : gl_(gl), changes_(changes) {}

  // Sets every tracked piece to a known value (blending off, no culling, all colour
  // channels written, no bindings, tight pixel rows) and binds sampler i to unit i.
  void Initialize(const std::array<GLuint, kUnits>& samplers);

  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vertexArray);
  void BindArrayBuffer(GLuint buffer);
  void BindTexture(int unit, GLuint texture);
  // A texture bound for an upload or a parameter change; unit 0 is used.
  void BindTextureForUpdate(GLuint texture) { BindTexture(0, texture); }
  // Wrap and filter of the sampler on `unit` (GL enums).
  void SetSampler(int unit, GLint wrapS, GLint wrapT, GLint magFilter, GLint minFilter);
  void SetBlend(bool enabled, GLenum source, GLenum destination);
  // GL_NONE turns culling off; GL_FRONT or GL_BACK culls that face.
  void SetCull(GLenum face);
  void SetAlphaWrite(bool write);
  void BindDrawFramebuffer(GLuint framebuffer);
  void BindReadFramebuffer(GLuint framebuffer);
  void Viewport(int32_t width, int32_t height);
  // Rows of `rowPixels` pixels of `bytesPerPixel` bytes, for uploads and for reads.
  void UnpackRows(int32_t rowPixels, int32_t bytesPerPixel);
  void PackRows(int32_t rowPixels, int32_t bytesPerPixel);

  // GL drops bindings of deleted objects; the cache follows.
  void ForgetTexture(GLuint texture);
  void ForgetFramebuffer(GLuint framebuffer);

 private:
  void Count() { ++changes_; }

  const GlFunctions& gl_;
  uint64_t& changes_;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint arrayBuffer_ = 0;
  int activeUnit_ = 0;
  std::array<GLuint, kUnits> textures_{};
  std::array<GLuint, kUnits> samplers_{};
  struct SamplerValues {
    GLint wrapS = 0, wrapT = 0, magFilter = 0, minFilter = 0;
  };
  std::array<SamplerValues, kUnits> samplerValues_{};
  bool blend_ = false;
  GLenum blendSource_ = 0;
  GLenum blendDestination_ = 0;
  GLenum cull_ = 0;
  bool alphaWrite_ = true;
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  int32_t viewportWidth_ = 0;
  int32_t viewportHeight_ = 0;
  int32_t unpackRow_ = 0;
  int32_t unpackAlignment_ = 0;
  int32_t packRow_ = 0;
  int32_t packAlignment_ = 0;
};

}  // namespace velmora::platform::d3d9::detail
