/*
 * Generates and caches GLSL programs that imitate two fixed-function texture stages over
 * pre-transformed vertices. Build compiles the one shared vertex shader and must succeed before
 * any Select, since every link attaches it. Select packs the stage setup into a key with KeyOf and
 * returns the cached program, or has Link compile a fragment shader from FragmentSource, link it
 * and fix the sampler units. KeyOf and FragmentSource both go through Normalize, so setups with
 * equal normalized stages share a program. Each Program remembers its last uniform values and adds
 * to the shared change counter only when it issues a GL call.
 */
#include "platform/d3d9/fixed_function_program.h"

#include <array>

namespace velmora::platform::d3d9::detail {
namespace {

// Worked example for a 640-wide target: x = 319.5 gives (320 / 640) * 2 - 1 = 0, the centre of
// clip space, and x = -0.5 gives -1, the left edge.
constexpr const char* kVertexShader = R"(#version 330 core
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

// One texture stage as far as it matters: a disabled stage is all zero, and the
// arguments an operation does not read are zero.
struct StageSetup {
  bool enabled = false;
  bool texture = false;  // the stage samples its texture
  uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
  uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
};

// Only SELECTARG2 and DISABLE ignore the first argument; every other operation, unknown values
// included, reads it.
bool ReadsFirst(uint32_t op) {
  return op != D3DTOP_SELECTARG2 && op != D3DTOP_DISABLE;
}

bool ReadsSecond(uint32_t op) {
  return op != D3DTOP_SELECTARG1 && op != D3DTOP_DISABLE;
}

// Stages after the first one whose colour operation is DISABLE keep their all-zero default; a
// stage samples only when some argument it reads is D3DTA_TEXTURE and a texture is bound to it.
std::array<StageSetup, STAGE_COUNT> Normalize(const PipelineState& state, bool texture0, bool texture1) {
  std::array<StageSetup, STAGE_COUNT> stages;
  const bool bound[STAGE_COUNT] = {texture0, texture1};
  for (uint32_t i = 0; i < STAGE_COUNT; ++i) {
    const uint32_t* in = state.stage[i];
    // A disabled colour operation ends the pipeline here.
    if (in[D3DTSS_COLOROP] == D3DTOP_DISABLE || (i > 0 && !stages[i - 1].enabled)) break;
    StageSetup& out = stages[i];
    out.enabled = true;
    out.colorOp = in[D3DTSS_COLOROP];
    // Unread arguments become 0, so setups that differ only in them get one key and one source.
    out.colorArg1 = ReadsFirst(out.colorOp) ? in[D3DTSS_COLORARG1] : 0;
    out.colorArg2 = ReadsSecond(out.colorOp) ? in[D3DTSS_COLORARG2] : 0;
    out.alphaOp = in[D3DTSS_ALPHAOP];
    out.alphaArg1 = ReadsFirst(out.alphaOp) ? in[D3DTSS_ALPHAARG1] : 0;
    out.alphaArg2 = ReadsSecond(out.alphaOp) ? in[D3DTSS_ALPHAARG2] : 0;
    const bool readsTexture = (ReadsFirst(out.colorOp) && out.colorArg1 == D3DTA_TEXTURE) ||
                              (ReadsSecond(out.colorOp) && out.colorArg2 == D3DTA_TEXTURE) ||
                              (ReadsFirst(out.alphaOp) && out.alphaArg1 == D3DTA_TEXTURE) ||
                              (ReadsSecond(out.alphaOp) && out.alphaArg2 == D3DTA_TEXTURE);
    // A stage that reads a texture with none bound gets the opaque black that StageCode writes
    // instead.
    out.texture = readsTexture && bound[i];
  }
  return stages;
}

// D3DTA_CURRENT and any unknown selector read the running colour of the earlier stages, which
// starts as the vertex colour.
std::string Argument(uint32_t selector) {
  switch (selector) {
    case D3DTA_TEXTURE:
      return "texel";
    case D3DTA_TFACTOR:
      return "textureFactor";
    case D3DTA_DIFFUSE:
      return "vertexDiffuse";
    default:
      return "current";
  }
}

// SELECTARG1, DISABLE and unknown operations fall through to the first argument; BLENDCURRENTALPHA
// gives first * current.a + second * (1 - current.a).
std::string Combine(uint32_t op, uint32_t first, uint32_t second) {
  switch (op) {
    case D3DTOP_SELECTARG2:
      return Argument(second);
    case D3DTOP_MODULATE:
      return "(" + Argument(first) + " * " + Argument(second) + ")";
    case D3DTOP_ADD:
      return "(" + Argument(first) + " + " + Argument(second) + ")";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + Argument(second) + ", " + Argument(first) + ", current.a)";
    default:
      return Argument(first);
  }
}

// Each stage sits in its own block so the next stage can declare texel, color and alpha again; the
// result is clamped to 0..1 before the next stage reads current.
std::string StageCode(const StageSetup& stage, int index) {
  const std::string unit = std::to_string(index);
  std::string code = "  {\n";
  // A stage without a texture reads opaque black where it asks for one.
  code += stage.texture ? "    vec4 texel = texture(stageTexture" + unit + ", vertexTexCoord" + unit + ");\n"
                        : "    vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
  code += "    vec4 color = " + Combine(stage.colorOp, stage.colorArg1, stage.colorArg2) + ";\n";
  // With alpha disabled the stage passes on the alpha it received; otherwise .a is taken from the
  // combined vec4.
  code += stage.alphaOp == D3DTOP_DISABLE
              ? "    float alpha = current.a;\n"
              : "    float alpha = " + Combine(stage.alphaOp, stage.alphaArg1, stage.alphaArg2) + ".a;\n";
  code += "    current = clamp(vec4(color.rgb, alpha), 0.0, 1.0);\n  }\n";
  return code;
}

// Returns the shader name, or 0 on failure after copying at most 1023 characters of the log into
// error and deleting the shader.
GLuint Compile(const GlFunctions& gl, GLenum kind, const std::string& source, std::string& error) {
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

void FixedFunctionPrograms::Program::SetTargetSize(const GlFunctions& gl, int32_t width, int32_t height,
                                                   uint64_t& changes) {
  // The cached size starts at -1, so the first call after linking always sends the uniform.
  if (width == targetWidth_ && height == targetHeight_) return;
  gl.Uniform2f(targetSizeLocation_, static_cast<float>(width), static_cast<float>(height));
  targetWidth_ = width;
  targetHeight_ = height;
  ++changes;
}

void FixedFunctionPrograms::Program::SetTextureFactor(const GlFunctions& gl, uint32_t factor,
                                                      uint64_t& changes) {
  // A location of -1 is what GL gives for a uniform the shader does not use. factorKnown_ is kept
  // apart because every 32-bit value is a valid factor. Example: 0x80FF0000 sends (1, 0, 0,
  // 128/255 ≈ 0.502).
  if (textureFactorLocation_ < 0 || (factorKnown_ && factor == textureFactor_)) return;
  // 0xAARRGGBB.
  gl.Uniform4f(textureFactorLocation_, ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
               (factor & 0xFF) / 255.0f, (factor >> 24) / 255.0f);
  textureFactor_ = factor;
  factorKnown_ = true;
  ++changes;
}

FixedFunctionPrograms::~FixedFunctionPrograms() {
  // Programs are deleted before the shared vertex shader they have attached.
  for (auto& [key, program] : programs_) gl_.DeleteProgram(program->id_);
  if (vertexShader_) gl_.DeleteShader(vertexShader_);
}

bool FixedFunctionPrograms::Build(std::string& error) {
  vertexShader_ = Compile(gl_, GL_VERTEX_SHADER, kVertexShader, error);
  // True means failure, matching the convention of the other calls here.
  return vertexShader_ == 0;
}

// Each stage adds six 4-bit fields and two flag bits (enabled 2, texture 1), 26 bits, so two
// stages use 52 of the 64. Example: stage 0 with MODULATE(TEXTURE, DIFFUSE) for colour,
// SELECTARG1(TEXTURE) for alpha and a bound texture adds nibbles 4,2,0,2,2,0, then bits 11.
uint64_t FixedFunctionPrograms::KeyOf(const PipelineState& state, bool texture0, bool texture1) {
  uint64_t key = 0;
  for (const StageSetup& stage : Normalize(state, texture0, texture1)) {
    for (uint32_t field :
         {stage.colorOp, stage.colorArg1, stage.colorArg2, stage.alphaOp, stage.alphaArg1, stage.alphaArg2})
      key = key << 4 | (field & 0xF);
    key = key << 2 | (stage.enabled ? 2u : 0u) | (stage.texture ? 1u : 0u);
  }
  return key;
}

std::string FixedFunctionPrograms::FragmentSource(const PipelineState& state, bool texture0, bool texture1) {
  std::string source =
      "#version 330 core\n"
      "in vec4 vertexDiffuse;\n"
      "in vec2 vertexTexCoord0;\n"
      "in vec2 vertexTexCoord1;\n"
      "uniform sampler2D stageTexture0;\n"
      "uniform sampler2D stageTexture1;\n"
      "uniform vec4 textureFactor;\n"
      "out vec4 fragmentColor;\n"
      "void main() {\n"
      "  vec4 current = vertexDiffuse;\n";
  const auto stages = Normalize(state, texture0, texture1);
  for (uint32_t i = 0; i < STAGE_COUNT; ++i)
    if (stages[i].enabled) source += StageCode(stages[i], static_cast<int>(i));
  source += "  fragmentColor = current;\n}\n";
  return source;
}

std::unique_ptr<FixedFunctionPrograms::Program> FixedFunctionPrograms::Link(const PipelineState& state,
                                                                            bool texture0, bool texture1,
                                                                            std::string& error) {
  GLuint fragment = Compile(gl_, GL_FRAGMENT_SHADER, FragmentSource(state, texture0, texture1), error);
  if (!fragment) return nullptr;
  auto program = std::make_unique<Program>();
  program->id_ = gl_.CreateProgram();
  gl_.AttachShader(program->id_, vertexShader_);
  gl_.AttachShader(program->id_, fragment);
  gl_.LinkProgram(program->id_);
  // Deleting the fragment shader now only flags it in GL; the linked program keeps it until the
  // program itself is deleted.
  gl_.DeleteShader(fragment);
  GLint linked = GL_FALSE;
  gl_.GetProgramiv(program->id_, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    gl_.GetProgramInfoLog(program->id_, sizeof(log) - 1, nullptr, log);
    error = log;
    gl_.DeleteProgram(program->id_);
    return nullptr;
  }
  program->targetSizeLocation_ = gl_.GetUniformLocation(program->id_, "targetSize");
  program->textureFactorLocation_ = gl_.GetUniformLocation(program->id_, "textureFactor");
  // The samplers' units are fixed for the program's life: set once, while it is made.
  cache_.UseProgram(program->id_);
  gl_.Uniform1i(gl_.GetUniformLocation(program->id_, "stageTexture0"), 0);
  gl_.Uniform1i(gl_.GetUniformLocation(program->id_, "stageTexture1"), 1);
  ++changes_;
  return program;
}

FixedFunctionPrograms::Program* FixedFunctionPrograms::Select(const PipelineState& state, bool texture0,
                                                              bool texture1, std::string& error) {
  const uint64_t key = KeyOf(state, texture0, texture1);
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second.get();
  std::unique_ptr<Program> program = Link(state, texture0, texture1, error);
  // A failed link caches nothing, so the next Select of this setup tries to build again.
  if (!program) return nullptr;
  return programs_.emplace(key, std::move(program)).first->second.get();
}

}  // namespace velmora::platform::d3d9::detail
