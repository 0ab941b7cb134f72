// The shader programs that emulate the fixed-function pipeline: pre-transformed
// vertices with a colour and up to two coordinate pairs, and two texture stages. Each
// setup of the stages (operations, arguments, which stages have a texture) gets a
// program of its own, built on first use, whose fragment shader does just that setup's
// arithmetic: nothing is decided per fragment. Each program keeps the uniform values
// it was given, so an unchanged value costs no GL call. Internal to the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/d3d9/gl_functions.h"
#include "platform/d3d9/gl_state_cache.h"
#include "platform/d3d9/pipeline_state.h"

namespace velmora::platform::d3d9::detail {

// Vertex attribute locations.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kDiffuseAttribute = 1;
constexpr GLuint kTexCoord0Attribute = 2;
constexpr GLuint kTexCoord1Attribute = 3;

class FixedFunctionPrograms {
 public:
  class Program {
   public:
    GLuint Id() const { return id_; }
    // The uniforms; the program must be in use.
    void SetTargetSize(const GlFunctions& gl, int32_t width, int32_t height, uint64_t& changes);
    void SetTextureFactor(const GlFunctions& gl, uint32_t factor, uint64_t& changes);

   private:
    friend class FixedFunctionPrograms;
    GLuint id_ = 0;
    GLint targetSizeLocation_ = -1;
    GLint textureFactorLocation_ = -1;
    int32_t targetWidth_ = -1;
    int32_t targetHeight_ = -1;
    uint32_t textureFactor_ = 0;
    bool factorKnown_ = false;
  };

  // Programs are put in use through `cache`.
  FixedFunctionPrograms(const GlFunctions& gl, GlStateCache& cache, uint64_t& changes)
      : gl_(gl), cache_(cache), changes_(changes) {}
  ~FixedFunctionPrograms();
  FixedFunctionPrograms(const FixedFunctionPrograms&) = delete;
  FixedFunctionPrograms& operator=(const FixedFunctionPrograms&) = delete;

  // Compiles the vertex shader all programs share; true on failure, with the GL log in
  // `error`.
  bool Build(std::string& error);
  // The program of the stage setup, built now when it is new; null (with the reason in
  // `error`) when it does not build.
  Program* Select(const PipelineState& state, bool texture0, bool texture1, std::string& error);
  // Programs built so far.
  size_t Count() const { return programs_.size(); }
  // The fragment shader of a stage setup (for tests and the error text).
  static std::string FragmentSource(const PipelineState& state, bool texture0, bool texture1);

 private:
  // The setup packed into one number; stages and arguments that cannot matter are left
  // out, so that setups that compute the same share a program.
  static uint64_t KeyOf(const PipelineState& state, bool texture0, bool texture1);
  std::unique_ptr<Program> Link(const PipelineState& state, bool texture0, bool texture1, std::string& error);

  const GlFunctions& gl_;
  GlStateCache& cache_;
  uint64_t& changes_;
  GLuint vertexShader_ = 0;
  std::unordered_map<uint64_t, std::unique_ptr<Program>> programs_;
};

}  // namespace velmora::platform::d3d9::detail
