// The one shader program that emulates the fixed-function pipeline: pre-transformed
// vertices with a colour and up to two coordinate pairs, and two texture stages whose
// operations and arguments arrive as uniforms. It keeps the uniform values it set, so
// an unchanged state costs no GL call. Internal to the device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/gl_functions.h"
#include "platform/d3d9/pipeline_state.h"

namespace velmora::platform::d3d9::detail {

// Vertex attribute locations.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kDiffuseAttribute = 1;
constexpr GLuint kTexCoord0Attribute = 2;
constexpr GLuint kTexCoord1Attribute = 3;

class FixedFunctionProgram {
 public:
  FixedFunctionProgram(const GlFunctions& gl, uint64_t& changes) : gl_(gl), changes_(changes) {}
  ~FixedFunctionProgram();

  // Compiles and links; true on failure, with the GL log in `error`. The program must be
  // in use for the Set calls.
  bool Build(std::string& error);
  GLuint Id() const { return program_; }

  void SetStages(const PipelineState& state, bool texture0, bool texture1);
  // The size of the target in pixels, which maps vertex positions to clip space.
  void SetTargetSize(int32_t width, int32_t height);
  // Forgets the uniform values (after the program was rebuilt).
  void Invalidate();

 private:
  const GlFunctions& gl_;
  uint64_t& changes_;
  GLuint program_ = 0;
  GLint stageStateLocation_ = -1;
  GLint hasTextureLocation_ = -1;
  GLint textureFactorLocation_ = -1;
  GLint targetSizeLocation_ = -1;
  int32_t stageState_[STAGE_COUNT * TEXTURE_STAGE_STATE_COUNT];
  int32_t hasTexture_[STAGE_COUNT];
  uint32_t textureFactor_ = 0;
  int32_t targetWidth_ = -1;
  int32_t targetHeight_ = -1;
  bool known_ = false;
};

}  // namespace velmora::platform::d3d9::detail
