#include "platform/d3d9/fixed_function_program.h"

#include <cstring>

namespace velmora::platform::d3d9::detail {
namespace {

constexpr const char* kVertexShader = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texCoord0;
layout(location = 3) in vec2 texCoord1;
uniform vec2 targetSize;
out vec4 vertexDiffuse;
out vec2 vertexTexCoord0;
out vec2 vertexTexCoord1;
void main() {
  // Pixel centres lie on whole coordinates here and on halves in GL. Row 0 is the top
  // row of the picture and also row 0 of the GL target, so y is not flipped.
  vec2 clip = (position.xy + 0.5) / targetSize * 2.0 - 1.0;
  gl_Position = vec4(clip, 0.0, 1.0);
  vertexDiffuse = diffuse;
  vertexTexCoord0 = texCoord0;
  vertexTexCoord1 = texCoord1;
}
)";

constexpr const char* kFragmentShader = R"(
in vec4 vertexDiffuse;
in vec2 vertexTexCoord0;
in vec2 vertexTexCoord1;
uniform sampler2D stageTexture0;
uniform sampler2D stageTexture1;
// Per stage: colour operation, colour arguments 1 and 2, alpha operation, alpha
// arguments 1 and 2.
uniform int stageState[12];
uniform int hasTexture[2];
uniform vec4 textureFactor;
out vec4 fragmentColor;

vec4 Argument(int selector, vec4 texel, vec4 current) {
  if (selector == TA_TEXTURE) return texel;
  if (selector == TA_TFACTOR) return textureFactor;
  if (selector == TA_DIFFUSE) return vertexDiffuse;
  return current;
}

vec4 Combine(int operation, vec4 first, vec4 second, float currentAlpha) {
  if (operation == TOP_SELECTARG2) return second;
  if (operation == TOP_MODULATE) return first * second;
  if (operation == TOP_ADD) return first + second;
  if (operation == TOP_BLENDCURRENTALPHA) return mix(second, first, currentAlpha);
  return first;
}

vec4 Stage(int base, vec4 texel, vec4 current) {
  vec4 color = Combine(stageState[base], Argument(stageState[base + 1], texel, current),
                       Argument(stageState[base + 2], texel, current), current.a);
  float alpha = current.a;
  if (stageState[base + 3] != TOP_DISABLE)
    alpha = Combine(stageState[base + 3], Argument(stageState[base + 4], texel, current),
                    Argument(stageState[base + 5], texel, current), current.a).a;
  return clamp(vec4(color.rgb, alpha), 0.0, 1.0);
}

void main() {
  vec4 current = vertexDiffuse;
  if (stageState[0] != TOP_DISABLE) {
    vec4 texel = hasTexture[0] != 0 ? texture(stageTexture0, vertexTexCoord0) : vec4(0.0, 0.0, 0.0, 1.0);
    current = Stage(0, texel, current);
    if (stageState[6] != TOP_DISABLE) {
      texel = hasTexture[1] != 0 ? texture(stageTexture1, vertexTexCoord1) : vec4(0.0, 0.0, 0.0, 1.0);
      current = Stage(6, texel, current);
    }
  }
  fragmentColor = current;
}
)";

// The state values the shader compares with, from the one table that defines them.
std::string Prelude() {
  std::string prelude = "#version 330 core\n";
  auto define = [&](const char* name, uint32_t value) {
    prelude += "#define ";
    prelude += name;
    prelude += " " + std::to_string(value) + "\n";
  };
  define("TOP_DISABLE", D3DTOP_DISABLE);
  define("TOP_SELECTARG2", D3DTOP_SELECTARG2);
  define("TOP_MODULATE", D3DTOP_MODULATE);
  define("TOP_ADD", D3DTOP_ADD);
  define("TOP_BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA);
  define("TA_DIFFUSE", D3DTA_DIFFUSE);
  define("TA_TEXTURE", D3DTA_TEXTURE);
  define("TA_TFACTOR", D3DTA_TFACTOR);
  return prelude;
}

GLuint Compile(const GlFunctions& gl, GLenum kind, const char* body, std::string& error) {
  std::string source = Prelude() + body;
  const char* text = source.c_str();
  GLuint shader = gl.CreateShader(kind);
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  char log[1024] = {};
  gl.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
  error = log;
  gl.DeleteShader(shader);
  return 0;
}

}  // namespace

FixedFunctionProgram::~FixedFunctionProgram() {
  if (program_) gl_.DeleteProgram(program_);
}

bool FixedFunctionProgram::Build(std::string& error) {
  GLuint vertex = Compile(gl_, GL_VERTEX_SHADER, kVertexShader, error);
  if (!vertex) return true;
  GLuint fragment = Compile(gl_, GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fragment) {
    gl_.DeleteShader(vertex);
    return true;
  }
  program_ = gl_.CreateProgram();
  gl_.AttachShader(program_, vertex);
  gl_.AttachShader(program_, fragment);
  gl_.LinkProgram(program_);
  gl_.DeleteShader(vertex);
  gl_.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    gl_.GetProgramInfoLog(program_, sizeof(log) - 1, nullptr, log);
    error = log;
    return true;
  }
  stageStateLocation_ = gl_.GetUniformLocation(program_, "stageState");
  hasTextureLocation_ = gl_.GetUniformLocation(program_, "hasTexture");
  textureFactorLocation_ = gl_.GetUniformLocation(program_, "textureFactor");
  targetSizeLocation_ = gl_.GetUniformLocation(program_, "targetSize");
  gl_.UseProgram(program_);
  gl_.Uniform1i(gl_.GetUniformLocation(program_, "stageTexture0"), 0);
  gl_.Uniform1i(gl_.GetUniformLocation(program_, "stageTexture1"), 1);
  Invalidate();
  return false;
}

void FixedFunctionProgram::Invalidate() {
  known_ = false;
  targetWidth_ = targetHeight_ = -1;
}

void FixedFunctionProgram::SetStages(const PipelineState& state, bool texture0, bool texture1) {
  int32_t stages[STAGE_COUNT * TEXTURE_STAGE_STATE_COUNT];
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage)
    for (uint32_t type = 0; type < TEXTURE_STAGE_STATE_COUNT; ++type)
      stages[stage * TEXTURE_STAGE_STATE_COUNT + type] = static_cast<int32_t>(state.stage[stage][type]);
  int32_t textures[STAGE_COUNT] = {texture0 ? 1 : 0, texture1 ? 1 : 0};
  uint32_t factor = state.render[D3DRS_TEXTUREFACTOR];

  if (!known_ || std::memcmp(stages, stageState_, sizeof(stages)) != 0) {
    gl_.Uniform1iv(stageStateLocation_, STAGE_COUNT * TEXTURE_STAGE_STATE_COUNT, stages);
    std::memcpy(stageState_, stages, sizeof(stages));
    ++changes_;
  }
  if (!known_ || std::memcmp(textures, hasTexture_, sizeof(textures)) != 0) {
    gl_.Uniform1iv(hasTextureLocation_, STAGE_COUNT, textures);
    std::memcpy(hasTexture_, textures, sizeof(textures));
    ++changes_;
  }
  if (!known_ || factor != textureFactor_) {
    // 0xAARRGGBB.
    gl_.Uniform4f(textureFactorLocation_, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                  (factor & 0xFF) / 255.0f, (factor >> 24) / 255.0f);
    textureFactor_ = factor;
    ++changes_;
  }
  known_ = true;
}

void FixedFunctionProgram::SetTargetSize(int32_t width, int32_t height) {
  if (width == targetWidth_ && height == targetHeight_) return;
  gl_.Uniform2f(targetSizeLocation_, static_cast<float>(width), static_cast<float>(height));
  targetWidth_ = width;
  targetHeight_ = height;
  ++changes_;
}

}  // namespace velmora::platform::d3d9::detail
