/*
 * Drives the Direct3D 9 device emulation over GL in a 64 x 48 test window and checks its answers,
 * its pixels and its counters. The fixture creates the Direct3D object for each test. Create
 * builds device_ from windowed parameters, and Hold records textures, surfaces and queries for
 * TearDown to release before the device, whose last release must reach zero. Fill writes texels
 * through a lock, DrawQuad draws a pre-transformed textured quad inside a scene, and
 * ReadBackBuffer copies the render target to system memory to read it. Hooks from the testing
 * namespace pad lock pitches, lose the device, refuse creations and report upload, draw, state and
 * program counts.
 */
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_testing.h"
#include "platform/window/window_system.h"
#include "tests/support/gl_window_test.h"

namespace velmora::platform::d3d9 {
namespace {

// Layout of kFvf as DrawPrimitiveUP reads it with stride sizeof(Vertex): screen position with rhw,
// a diffuse colour, then one texture coordinate pair. The field order must match.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

// Layout of kMaskedFvf: the second pair (u2, v2) gives stage 1 its own coordinates, used here for
// the mask texture.
struct MaskedVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v, u2, v2;
};

constexpr uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kMaskedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

class Direct3DDevice : public test::GlWindowTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  // Both steps must succeed before any test creates a device, since Create uses window_ and
  // direct3D_.
  void SetUp() override {
    GlWindowTest::SetUp();
    ASSERT_NE(OpenWindow(kWidth, kHeight), nullptr);
    direct3D_ = Direct3DCreate9(SDK_VERSION);
    ASSERT_NE(direct3D_, nullptr);
  }

  // Held objects go first because textures keep their device alive, as the last test shows. Only
  // after them can the device's own release return 0, which checks that nothing else still holds
  // it.
  void TearDown() override {
    for (Unknown* object : held_) object->Release();
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (direct3D_) direct3D_->Release();
    GlWindowTest::TearDown();
  }

  // Zero width and height give a back buffer of the window's client size, as the first test
  // checks. Windowed stays 1 because a full-screen request is refused.
  D3DPRESENT_PARAMETERS Parameters(uint32_t width = 0, uint32_t height = 0) {
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window_;
    parameters.Windowed = 1;
    parameters.Flags = D3DPRESENTFLAG_VIDEO;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return parameters;
  }

  // Writes the new device into device_, which stays null when creation fails.
  Result Create(uint32_t width = 0, uint32_t height = 0) {
    D3DPRESENT_PARAMETERS parameters = Parameters(width, height);
    return direct3D_->CreateDevice(ADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                   CREATE_HARDWARE_VERTEXPROCESSING | CREATE_MULTITHREADED, &parameters,
                                   &device_);
  }

  // Returns its argument, so creation calls can be wrapped inline.
  template <class T>
  T* Hold(T* object) {
    held_.push_back(object);
    return object;
  }

  // One mip level. A failed creation is reported without ending the test and returns nullptr.
  Texture* MakeTexture(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool = D3DPOOL_MANAGED,
                       uint32_t usage = 0) {
    Texture* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, usage, format, pool, &texture, nullptr), D3D_OK);
    return texture;
  }

  // Fills a managed texture through its lock: pixel(x, y) gives each pixel's bytes.
  template <class Pixel>
  void Fill(Texture* texture, int32_t width, int32_t height, int32_t bytes, Pixel pixel) {
    // Rows start at multiples of locked.Pitch, not width * bytes, because the pitch may be padded.
    // Each pixel gets `bytes` bytes copied from the start of the 32-bit value.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int32_t y = 0; y < height; ++y) {
      auto* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (int32_t x = 0; x < width; ++x) {
        uint32_t value = pixel(x, y);
        std::memcpy(row + x * bytes, &value, bytes);
      }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  }

  // A quad of w x h pixels at (x, y) showing the texels (0, 0) to (w, h) of a texture of
  // textureWidth x textureHeight, placed as the layers place theirs.
  void DrawQuad(float x, float y, float w, float h, float textureWidth, float textureHeight,
                uint32_t diffuse = 0xFFFFFFFF) {
    // Corners are shifted by -0.5 so that texel centres land on pixel centres. DrawQuad(7, 4, 5,
    // 3, 5, 3) spans (6.5, 3.5) to (11.5, 6.5) with coordinates 0 to 1, covering pixels 7..11 by
    // 4..6. The four corners run clockwise on screen and form two fan triangles; call it only
    // inside a scene.
    Vertex quad[4] = {{x - 0.5f, y - 0.5f, 0, 1, diffuse, 0, 0},
                      {x + w - 0.5f, y - 0.5f, 0, 1, diffuse, w / textureWidth, 0},
                      {x + w - 0.5f, y + h - 0.5f, 0, 1, diffuse, w / textureWidth, h / textureHeight},
                      {x - 0.5f, y + h - 0.5f, 0, 1, diffuse, 0, h / textureHeight}};
    ASSERT_EQ(device_->SetFVF(kFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  }

  // The current back buffer, top row first, as 0xAARRGGBB words.
  std::vector<uint32_t> ReadBackBuffer() {
    // GetRenderTarget adds a reference, released below. The copy goes through a system-memory
    // surface of the same size and format. When GetRenderTargetData fails, as on a lost device,
    // the vector stays empty.
    Surface* backBuffer = nullptr;
    EXPECT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    Surface* copy = nullptr;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                   &copy, nullptr),
              D3D_OK);
    std::vector<uint32_t> pixels;
    if (device_->GetRenderTargetData(backBuffer, copy) == D3D_OK) {
      D3DLOCKED_RECT locked;
      EXPECT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
      for (uint32_t y = 0; y < desc.Height; ++y) {
        // Rows are read at the copy's pitch, which can exceed Width * 4.
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        pixels.insert(pixels.end(), row, row + desc.Width);
      }
      copy->UnlockRect();
    }
    copy->Release();
    backBuffer->Release();
    return pixels;
  }

  // Row-major index; at() throws rather than reading past an empty or short capture.
  uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y, int32_t width = kWidth) {
    return pixels.at(static_cast<size_t>(y) * width + x);
  }

  Direct3D* direct3D_ = nullptr;
  Device* device_ = nullptr;
  // TearDown releases these in insertion order, so a test that releases one itself must first
  // erase it here.
  std::vector<Unknown*> held_;
};

TEST_F(Direct3DDevice, CreatesADeviceWhoseBackBufferHasTheClientSize) {
  ASSERT_EQ(Create(), D3D_OK);
  Surface* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc;
  backBuffer->GetDesc(&desc);
  // Parameters() asked for 0 x 0, so the size comes from the window's client area.
  EXPECT_EQ(desc.Width, static_cast<uint32_t>(GetClientRect(window_).Width()));
  EXPECT_EQ(desc.Height, static_cast<uint32_t>(GetClientRect(window_).Height()));
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);

  // An outside reference to the back buffer forbids a reset.
  D3DPRESENT_PARAMETERS parameters = Parameters();
  // The backBuffer reference from GetRenderTarget is still held at this point.
  EXPECT_EQ(device_->Reset(&parameters), RESULT_INVALID_CALL);
  backBuffer->Release();
  EXPECT_EQ(device_->Reset(&parameters), D3D_OK);

  D3DCAPS9 caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  // No power-of-two rule by default; SetPowerOfTwoRequired turns this bit on in a later test.
  EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
}

TEST_F(Direct3DDevice, RefusesWhatItCannotEmulate) {
  D3DPRESENT_PARAMETERS parameters = Parameters();
  parameters.Windowed = 0;
  // A full-screen device is refused and device_ is left null.
  EXPECT_EQ(direct3D_->CreateDevice(ADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                    CREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device_),
            RESULT_NOT_AVAILABLE);
  EXPECT_EQ(device_, nullptr);
  EXPECT_EQ(Direct3DCreate9(SDK_VERSION + 1), nullptr);
  parameters = Parameters();
  parameters.hDeviceWindow = nullptr;
  EXPECT_EQ(direct3D_->CreateDevice(ADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    CREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device_),
            RESULT_INVALID_CALL);

  ASSERT_EQ(Create(), D3D_OK);
  // An unknown blend factor, a third stage, an FVF with position only, an A8 render target and a
  // zero width are each refused.
  EXPECT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, 99), RESULT_INVALID_CALL);
  EXPECT_EQ(device_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE), RESULT_INVALID_CALL);
  EXPECT_EQ(device_->SetFVF(D3DFVF_XYZRHW), RESULT_INVALID_CALL);
  Texture* texture = nullptr;
  EXPECT_EQ(
      device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT, &texture, nullptr),
      RESULT_NOT_AVAILABLE);
  EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr),
            RESULT_INVALID_CALL);
  // A draw outside a scene is refused.
  Vertex quad[4] = {};
  // A valid FVF and draw still fail because no BeginScene came first.
  ASSERT_EQ(device_->SetFVF(kFvf), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), RESULT_INVALID_CALL);
}

TEST_F(Direct3DDevice, StatesStartWithTheOriginalDefaults) {
  ASSERT_EQ(Create(), D3D_OK);
  struct Expected {
    D3DRENDERSTATETYPE state;
    uint32_t value;
  };
  // Render-state defaults: blending off, ONE and ZERO factors, counter-clockwise culling and a
  // white texture factor.
  for (Expected e : {Expected{D3DRS_ALPHABLENDENABLE, 0}, Expected{D3DRS_SRCBLEND, D3DBLEND_ONE},
                     Expected{D3DRS_DESTBLEND, D3DBLEND_ZERO}, Expected{D3DRS_CULLMODE, D3DCULL_CCW},
                     Expected{D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu}}) {
    uint32_t value = 0;
    ASSERT_EQ(device_->GetRenderState(e.state, &value), D3D_OK);
    EXPECT_EQ(value, e.value) << e.state;
  }
  uint32_t value = 0;
  device_->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, D3DTOP_MODULATE);
  device_->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
  EXPECT_EQ(value, D3DTOP_SELECTARG1);
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, D3DTOP_DISABLE);
  device_->GetTextureStageState(1, D3DTSS_ALPHAARG2, &value);
  EXPECT_EQ(value, D3DTA_CURRENT);
  device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, D3DTADDRESS_WRAP);
  device_->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, D3DTEXF_POINT);

  // A reset puts them back.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Reset restores the defaults, as the CULLMODE read back after it shows.
  D3DPRESENT_PARAMETERS parameters = Parameters();
  ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
  device_->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, D3DCULL_CCW);
}

TEST_F(Direct3DDevice, ClearFillsTheTargetAndTheCaptureReadsItTopRowFirst) {
  ASSERT_EQ(Create(), D3D_OK);
  // The clear colour's alpha is 0.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
  // X8R8G8B8 keeps no alpha: the fourth byte reads 255.
  EXPECT_EQ(At(pixels, 0, 0), 0xFF336699u);
  EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1), 0xFF336699u);
}

// Locks go through a shadow whose pitch is wider than the row, for each format; what is
// written arrives on the GPU pixel for pixel, drawn 1:1 with the half-pixel mapping.
TEST_F(Direct3DDevice, LockedPixelsReachTheScreenThroughAWidePitch) {
  // Adds 36 bytes to each row of a lock; it is set before Create.
  testing::SetLockPitchPadding(36);
  ASSERT_EQ(Create(), D3D_OK);
  struct Case {
    D3DFORMAT format;
    int32_t bytes;
  };
  for (Case c : {Case{D3DFMT_A8R8G8B8, 4}, Case{D3DFMT_X8R8G8B8, 4}, Case{D3DFMT_A8, 1}}) {
    SCOPED_TRACE(c.format);
    // Each texture is 5 x 3 texels, and Hold releases it at TearDown.
    Texture* texture = Hold(MakeTexture(5, 3, c.format));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // At least the row plus the 36 bytes of padding.
    EXPECT_GE(locked.Pitch, 5 * c.bytes + 36);
    // A second lock of a level that is already locked is refused.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), RESULT_INVALID_CALL);
    texture->UnlockRect(0);
    auto pattern = [](int32_t x, int32_t y) {
      // Every pixel differs in every channel: pattern(1, 2) = 0x00102030 + 0x00200000 + 0x2000 +
      // 40 = 0x00304058.
      return 0x00102030u + x * 0x00200000u + y * 0x00001000u + 40 * x;
    };
    Fill(texture, 5, 3, c.bytes, [&](int32_t x, int32_t y) {
      // A8 alphas run from 10 at (0, 0) to 230 at (4, 2), all below 256.
      return c.bytes == 1 ? static_cast<uint32_t>(30 * x + 50 * y + 10) : pattern(x, y);
    });

    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    device_->SetTexture(0, texture);
    // Blending over white shows the alpha of the A8 texture; the others draw opaque.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.format == D3DFMT_A8);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // Puts texel (x, y) on pixel (7 + x, 4 + y).
    DrawQuad(7, 4, 5, 3, 5, 3);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    // One pixel beyond each side of the quad stays at the white clear, so nothing spills over the
    // edges.
    EXPECT_EQ(At(pixels, 6, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 7, 3), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 12, 6), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 7, 7), 0xFFFFFFFFu);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        uint32_t got = At(pixels, 7 + x, 4 + y);
        if (c.bytes == 1) {
          // Black with alpha a over white: 255 - a in each channel.
          uint32_t grey = 255 - (30 * x + 50 * y + 10);
          // One step of rounding in the blend is allowed.
          EXPECT_NEAR(static_cast<int>(got & 0xFF), static_cast<int>(grey), 1) << x << "," << y;
        } else {
          // Alpha is masked off, since X8R8G8B8 reads opaque whatever was written.
          EXPECT_EQ(got & 0xFFFFFF, pattern(x, y) & 0xFFFFFF) << x << "," << y;
        }
      }
  }
}

// Texels drawn one to one, as an unmoved layer places its quad (half a pixel up and
// left, texel centres on pixel centres), keep their exact values under point and linear
// filtering alike, wherever whole pixels put the quad and whichever part of the texture
// it shows; the texels around that part never bleed in.
TEST_F(Direct3DDevice, TexelsDrawnOneToOneKeepTheirValuesUnderBothFilters) {
  ASSERT_EQ(Create(), D3D_OK);
  constexpr int32_t kTextureWidth = 8, kTextureHeight = 4, kPictureWidth = 5, kPictureHeight = 3;
  constexpr uint32_t kPad = 0xFF00FF, kBackground = 0xFFFFFFFF;
  // Texels outside the 5 x 3 picture carry kPad, so any bleed from beyond the shown part comes out
  // as a wrong colour. Inside, each channel is a distinct value modulo 256.
  auto texel = [](int32_t x, int32_t y) {
    if (x >= kPictureWidth || y >= kPictureHeight) return 0xFF000000u | kPad;
    return 0xFF000000u | static_cast<uint32_t>(x * 53 + y * 91 + 7) % 256 << 16 |
           static_cast<uint32_t>(x * 29 + y * 131 + 60) % 256 << 8 |
           static_cast<uint32_t>(x * 97 + y * 17) % 256;
  };
  struct Part {
    const char* name;
    int32_t left, top, width, height;
  };
  struct Placement {
    const char* name;
    int32_t x, y;
  };
  // The clipped part shows texels 1..3 by 1..2, with u from 1/8 to 4/8 and v from 1/4 to 3/4.
  const Part parts[] = {{"whole", 0, 0, kPictureWidth, kPictureHeight}, {"clipped", 1, 1, 3, 2}};
  // The corner placements push part of the quad off the 64 x 48 target; only on-screen pixels are
  // compared.
  const Placement placements[] = {{"at the origin", 0, 0},
                                  {"moved", 9, 5},
                                  {"over the top left corner", -2, -1},
                                  {"over the bottom right corner", kWidth - 3, kHeight - 1}};
  for (const D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    Texture* texture = Hold(MakeTexture(kTextureWidth, kTextureHeight, format));
    Fill(texture, kTextureWidth, kTextureHeight, 4, texel);
    device_->SetTexture(0, texture);
    // An opaque picture with alpha is blended as the layers blend it.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, format == D3DFMT_A8R8G8B8);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
      for (const Part& part : parts)
        for (const Placement& place : placements) {
          SCOPED_TRACE(::testing::Message() << "format " << format << " filter " << filter << " " << part.name
                                            << " " << place.name);
          device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
          device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
          // Clamping keeps linear filtering from pulling in texels from the opposite edge.
          device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
          device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
          device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
          // Placement (9, 5) puts the quad's corner at (8.5, 4.5), so pixel (9 + sx, 5 + sy)
          // samples the centre of texel (left + sx, top + sy).
          const float x0 = static_cast<float>(place.x) - 0.5f, y0 = static_cast<float>(place.y) - 0.5f;
          const float x1 = x0 + static_cast<float>(part.width), y1 = y0 + static_cast<float>(part.height);
          const float u0 = static_cast<float>(part.left) / kTextureWidth;
          const float v0 = static_cast<float>(part.top) / kTextureHeight;
          const float u1 = static_cast<float>(part.left + part.width) / kTextureWidth;
          const float v1 = static_cast<float>(part.top + part.height) / kTextureHeight;
          Vertex quad[4] = {{x0, y0, 0, 1, 0xFFFFFFFF, u0, v0},
                            {x1, y0, 0, 1, 0xFFFFFFFF, u1, v0},
                            {x1, y1, 0, 1, 0xFFFFFFFF, u1, v1},
                            {x0, y1, 0, 1, 0xFFFFFFFF, u0, v1}};
          ASSERT_EQ(device_->BeginScene(), D3D_OK);
          ASSERT_EQ(device_->SetFVF(kFvf), D3D_OK);
          ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
          ASSERT_EQ(device_->EndScene(), D3D_OK);
          const std::vector<uint32_t> pixels = ReadBackBuffer();
          for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
              // sx and sy are the pixel's offset from the placement. Outside the part's width and
              // height the clear must remain.
              const int32_t sx = x - place.x, sy = y - place.y;
              const bool inside = sx >= 0 && sy >= 0 && sx < part.width && sy < part.height;
              const uint32_t expected = inside ? texel(part.left + sx, part.top + sy) : kBackground;
              // ASSERT ends the whole test at the first wrong pixel, with the case named by
              // SCOPED_TRACE.
              ASSERT_EQ(At(pixels, x, y) & 0xFFFFFF, expected & 0xFFFFFF)
                  << x << "," << y << std::hex << " got " << At(pixels, x, y) << " expected " << expected;
            }
        }
  }
}

TEST_F(Direct3DDevice, PartialLocksUploadOnlyTheirRows) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(4, 4, D3DFMT_X8R8G8B8));
  Fill(texture, 4, 4, 4, [](int32_t, int32_t) { return 0x000000FFu; });
  // RECT is left, top, right, bottom, with right and bottom exclusive: columns 1..2 of rows 2..3.
  RECT area{1, 2, 3, 4};
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, &area, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0x00FF0000;
  uint64_t bytesBefore = testing::GetStatistics(device_).bytesUploaded;
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  // Only the locked 2 x 2 pixels of 4 bytes each go up: 16 bytes.
  EXPECT_EQ(testing::GetStatistics(device_).bytesUploaded - bytesBefore, 2u * 2u * 4u);
  RECT outside{3, 3, 5, 4};
  // Its right edge of 5 passes the width of 4, so the lock is refused.
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), RESULT_INVALID_CALL);

  device_->SetTexture(0, texture);
  device_->BeginScene();
  DrawQuad(0, 0, 4, 4, 4, 4);
  device_->EndScene();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  // Pixels outside the locked rect keep the blue from Fill.
  EXPECT_EQ(At(pixels, 0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(At(pixels, 1, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(pixels, 2, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(At(pixels, 3, 3) & 0xFFFFFF, 0x0000FFu);
}

// The texture-stage operations and blend factors the layers use, on one grey pixel.
TEST_F(Direct3DDevice, StagesAndBlendFactorsCombineAsTheFixedPipelineDoes) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(1, 1, D3DFMT_A8R8G8B8));
  // Texel colour C0 80 40 with alpha 128.
  Fill(texture, 1, 1, 4, [](int32_t, int32_t) { return 0x80C08040u; });  // alpha 128
  Texture* mask = Hold(MakeTexture(1, 1, D3DFMT_A8));
  Fill(mask, 1, 1, 1, [](int32_t, int32_t) { return 64u; });

  // Per case: clear colour, vertex diffuse, blend factors, whether stage 1 samples the A8 mask,
  // the stage 1 operations and the texture factor.
  struct Case {
    const char* name;
    uint32_t background, diffuse, source, destination;
    bool masked;
    uint32_t stage1ColorOp, stage1AlphaOp, factor;
    uint32_t expected;
  };
  // Expected values computed with exact fractions: s the texel, a = 128/255 the
  // texture's alpha times the diffuse alpha.
  const Case cases[] = {
      {"normal", 0xFF000000, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, D3DTOP_DISABLE,
       D3DTOP_DISABLE, 0, 0x604020},
      {"add", 0xFF101010, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, D3DTOP_DISABLE, D3DTOP_DISABLE,
       0, 0x705030},
      {"faded by the vertex alpha", 0xFF000000, 0x80FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false,
       D3DTOP_DISABLE, D3DTOP_DISABLE, 0, 0x302010},
      {"masked", 0xFF000000, 0xFFFFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, D3DTOP_ADD,
       D3DTOP_MODULATE, 0, 0x181008},
      {"multiply towards white", 0xFF808080, 0xFFFFFFFF, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, false,
       D3DTOP_BLENDCURRENTALPHA, D3DTOP_SELECTARG2, 0xFFFFFFFF, 0x706050},
      {"screen towards black", 0xFF808080, 0xFFFFFFFF, D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, false,
       D3DTOP_BLENDCURRENTALPHA, D3DTOP_SELECTARG2, 0xFF000000, 0xB0A090},
  };
  // Worked values: normal over black gives 0xC0 * 128/255 = 96.4, so 0x60, and likewise 0x40 and
  // 0x20. Add puts the same over 0x10 for 0x70, 0x50, 0x30. Faded squares the alpha to 0.252,
  // giving 0x30, 0x20, 0x10. Masked takes alpha 128/255 * 64/255 = 0.126, giving 0x18, 0x10, 0x08.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.background, 1.0f, 0);
    device_->SetTexture(0, texture);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRS_SRCBLEND, c.source);
    device_->SetRenderState(D3DRS_DESTBLEND, c.destination);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
    // Stage 0 alpha becomes texture alpha times diffuse alpha, which the faded case relies on.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTexture(1, c.masked ? mask : nullptr);
    // Blend-current-alpha mixes CURRENT with TFACTOR by a. Multiply towards white gives 0.502 *
    // 192 + 0.498 * 255 = 223.4, times the 0x80 background = 112, so 0x70. Screen towards black
    // gives 96.4 * (1 - 128/255) + 128 = 176, so 0xB0.
    bool stage1Arguments = c.stage1ColorOp == D3DTOP_BLENDCURRENTALPHA;
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, stage1Arguments ? D3DTA_CURRENT : D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, stage1Arguments ? D3DTA_TFACTOR : D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, c.stage1ColorOp);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, c.stage1AlphaOp);
    device_->BeginScene();
    // Stage 1 needs its own coordinates whenever it samples or combines, so those cases use
    // kMaskedFvf.
    if (c.masked || c.stage1ColorOp != D3DTOP_DISABLE) {
      // Covers exactly pixel (0, 0).
      MaskedVertex quad[4] = {{-0.5f, -0.5f, 0, 1, c.diffuse, 0, 0, 0, 0},
                              {0.5f, -0.5f, 0, 1, c.diffuse, 1, 0, 1, 0},
                              {0.5f, 0.5f, 0, 1, c.diffuse, 1, 1, 1, 1},
                              {-0.5f, 0.5f, 0, 1, c.diffuse, 0, 1, 0, 1}};
      ASSERT_EQ(device_->SetFVF(kMaskedFvf), D3D_OK);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(MaskedVertex)), D3D_OK);
    } else {
      DrawQuad(0, 0, 1, 1, 1, 1, c.diffuse);
    }
    device_->EndScene();
    uint32_t got = At(ReadBackBuffer(), 0, 0);
    // Blue, green and red are compared with one step of rounding each; alpha is not checked.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << std::hex << got << " shift " << std::dec << shift;
  }
}

TEST_F(Direct3DDevice, CullingFollowsTheWindingOnTheScreen) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(1, 1, D3DFMT_X8R8G8B8));
  // A red texel, which the X8R8G8B8 back buffer reads as 0xFFFF0000.
  Fill(texture, 1, 1, 4, [](int32_t, int32_t) { return 0x00FF0000u; });
  device_->SetTexture(0, texture);
  struct Case {
    bool mirrored;
    uint32_t cull;
    bool drawn;
  };
  // CCW culling removes counter-clockwise triangles and CW removes clockwise ones; each case
  // states whether pixel (1, 1) turns red.
  for (Case c : {Case{false, D3DCULL_CCW, true}, Case{true, D3DCULL_CCW, false},
                 Case{true, D3DCULL_NONE, true}, Case{false, D3DCULL_CW, false}}) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    // A negative width runs the corners right to left, turning the clockwise fan
    // counter-clockwise.
    device_->BeginScene();
    // Clockwise on the screen, or mirrored left to right.
    if (c.mirrored)
      DrawQuad(4, 0, -4, 4, 1, 1);
    else
      DrawQuad(0, 0, 4, 4, 1, 1);
    device_->EndScene();
    EXPECT_EQ(At(ReadBackBuffer(), 1, 1) == 0xFFFF0000u, c.drawn) << c.mirrored << " " << c.cull;
  }
}

TEST_F(Direct3DDevice, AScenesDrawsGoUpInOneBufferAndRunsInOneStateAreOneGlDraw) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(8, 8, D3DFMT_A8R8G8B8));
  // Green 0x80 at alpha 128/255.
  Fill(texture, 8, 8, 4, [](int32_t, int32_t) { return 0x80008000u; });
  device_->SetTexture(0, texture);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // The GL state changes of the scene's end, where its draws go to GL; gathering them
  // changes nothing once their programs are built.
  uint64_t gathering = 0;
  // Returns the GL state changes made at EndScene, and stores in gathering those made while the
  // draws were only being collected.
  auto scene = [&] {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    const uint64_t begun = testing::GetStatistics(device_).glStateChanges;
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The first two draws share every state and merge into one GL draw; the third's DESTBLEND
    // change starts a second.
    DrawQuad(0, 0, 8, 8, 8, 8);
    DrawQuad(4, 0, 8, 8, 8, 8);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawQuad(8, 0, 8, 8, 8, 8);
    const uint64_t drawn = testing::GetStatistics(device_).glStateChanges;
    gathering = drawn - begun;
    device_->EndScene();
    return testing::GetStatistics(device_).glStateChanges - drawn;
  };
  // The first scene sets its state from scratch, so it makes more than two changes.
  EXPECT_GT(scene(), 2u);
  testing::DeviceStatistics first = testing::GetStatistics(device_);
  // Counts are totals since creation: three draws, two GL draws and one vertex upload for the
  // scene.
  EXPECT_EQ(first.draws, 3u);
  EXPECT_EQ(first.glDraws, 2u);
  EXPECT_EQ(first.vertexUploads, 1u);
  // The merged draws still blend one over the other, in order.
  std::vector<uint32_t> pixels = ReadBackBuffer();
  // Pixel (1, 1) has the first quad over black: 128 * 0.502 = 64.
  EXPECT_NEAR(static_cast<int>((At(pixels, 1, 1) >> 8) & 0xFF), 64, 1);
  // Pixel (5, 1) has the second quad blended over the first: 64 * (1 - 0.502) + 64 = 96.
  EXPECT_NEAR(static_cast<int>((At(pixels, 5, 1) >> 8) & 0xFF), 96, 1);
  // Pixel (9, 1) has the second quad's 64 plus the third's 64, added at factor ONE: 128.
  EXPECT_NEAR(static_cast<int>((At(pixels, 9, 1) >> 8) & 0xFF), 128, 1);

  // The same scene again changes only the state it changes within itself: the
  // destination factor, twice.
  EXPECT_EQ(scene(), 2u);
  EXPECT_EQ(gathering, 0u);
  testing::DeviceStatistics second = testing::GetStatistics(device_);
  // The totals now cover both scenes: two GL draws and one upload each.
  EXPECT_EQ(second.glDraws, 4u);
  EXPECT_EQ(second.vertexUploads, 2u);
  EXPECT_EQ(ReadBackBuffer(), pixels);
}

TEST_F(Direct3DDevice, ADrawGatheredBeforeItsTextureChangesShowsTheOldPixels) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(2, 2, D3DFMT_X8R8G8B8));
  Fill(texture, 2, 2, 4, [](int32_t, int32_t) { return 0x00FF0000u; });
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->BeginScene();
  DrawQuad(0, 0, 2, 2, 2, 2);
  // Refills the texture mid-scene; the first quad, still only gathered, must keep showing red.
  Fill(texture, 2, 2, 4, [](int32_t, int32_t) { return 0x000000FFu; });
  DrawQuad(4, 0, 2, 2, 2, 2);
  device_->EndScene();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 1, 1) & 0xFFFFFF, 0xFF0000u);
  // The second quad, gathered after the refill, shows the new blue.
  EXPECT_EQ(At(pixels, 5, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(Direct3DDevice, EachStageSetupGetsAProgramOfItsOwnOnce) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = Hold(MakeTexture(1, 1, D3DFMT_A8R8G8B8));
  device_->SetTexture(0, texture);
  // Each call fixes stage 0 alpha and stage 1 colour; the first scene uses three distinct pairs.
  auto draw = [&](uint32_t alphaOp, uint32_t stage1ColorOp) {
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, stage1ColorOp);
    DrawQuad(0, 0, 1, 1, 1, 1);
  };
  device_->BeginScene();
  draw(D3DTOP_SELECTARG1, D3DTOP_DISABLE);
  draw(D3DTOP_MODULATE, D3DTOP_DISABLE);
  draw(D3DTOP_MODULATE, D3DTOP_ADD);
  device_->EndScene();
  EXPECT_EQ(testing::GetStatistics(device_).programs, 3u);
  device_->BeginScene();
  draw(D3DTOP_MODULATE, D3DTOP_DISABLE);
  draw(D3DTOP_SELECTARG1, D3DTOP_DISABLE);
  device_->EndScene();
  // The second scene repeats two known setups, so no new program is built.
  EXPECT_EQ(testing::GetStatistics(device_).programs, 3u);
}

TEST_F(Direct3DDevice, PresentShowsTheBackBufferUprightAndStretched) {
  // A back buffer of half the window's size is stretched over the window.
  ASSERT_EQ(Create(kWidth / 2, kHeight / 2), D3D_OK);
  // Keeps a copy of each presented frame for GetLastPresentedFrame.
  testing::KeepPresentedFrames(device_, true);
  Texture* texture = Hold(MakeTexture(1, 1, D3DFMT_X8R8G8B8));
  Fill(texture, 1, 1, 4, [](int32_t, int32_t) { return 0x0000FF00u; });
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->BeginScene();
  // A 32 x 12 quad fills the top half of the 32 x 24 back buffer.
  DrawQuad(0, 0, kWidth / 2, kHeight / 4, 1, 1);  // the top half green
  device_->EndScene();
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  testing::PresentedFrame frame = testing::GetLastPresentedFrame(device_);
  // The presented frame has the window's size, twice the back buffer's in each direction.
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  auto pixel = [&](int32_t x, int32_t y) {
    uint32_t value;
    std::memcpy(&value, frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * 4, 4);
    return value & 0xFFFFFF;
  };
  // Window row 22 is green and row 25 blue: the back buffer's top half appears doubled at the
  // window's top.
  EXPECT_EQ(pixel(0, 0), 0x00FF00u);
  EXPECT_EQ(pixel(kWidth - 1, kHeight / 2 - 2), 0x00FF00u);
  EXPECT_EQ(pixel(0, kHeight / 2 + 1), 0x0000FFu);
  EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), 0x0000FFu);
  EXPECT_EQ(testing::GetStatistics(device_).presents, 1u);
}

TEST_F(Direct3DDevice, RenderTargetTexturesAreDrawnIntoAndCopied) {
  ASSERT_EQ(Create(), D3D_OK);
  Surface* backBuffer = nullptr;
  device_->GetRenderTarget(0, &backBuffer);
  // Held items by index are back buffer 0, target 1, level 2 and small 3; the erase below relies
  // on this order.
  Hold(backBuffer);
  Texture* target = Hold(MakeTexture(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET));
  Surface* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  Hold(level);
  D3DLOCKED_RECT locked;
  // A render target's level cannot be locked.
  EXPECT_EQ(level->LockRect(&locked, nullptr, 0), RESULT_INVALID_CALL);
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  Surface* current = nullptr;
  device_->GetRenderTarget(0, &current);
  // GetRenderTarget adds a reference, released on the next line.
  EXPECT_EQ(current, level);
  current->Release();
  Surface* small = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(1, 1, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr),
            D3D_OK);
  // The level is 16 x 8 and small is 1 x 1.
  EXPECT_EQ(device_->GetRenderTargetData(level, Hold(small)), RESULT_INVALID_CALL);  // sizes differ

  // Drawn as a texture into the back buffer.
  ASSERT_EQ(device_->SetRenderTarget(0, backBuffer), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->SetTexture(0, target);
  device_->BeginScene();
  DrawQuad(0, 0, 16, 8, 16, 8);
  device_->EndScene();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  // The 16 x 8 target covers only columns 0..15 and rows 0..7.
  EXPECT_EQ(At(pixels, 15, 7), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 16, 7), 0xFF000000u);

  // StretchRect copies a target into the back buffer.
  RECT to{20, 20, 28, 24};
  // to spans columns 20..27 and rows 20..23, with right and bottom exclusive, so the source is
  // shrunk to 8 x 4.
  EXPECT_EQ(device_->StretchRect(level, nullptr, backBuffer, &to, D3DTEXF_POINT), D3D_OK);
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 20, 20), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 27, 23), 0xFF00FF00u);
  EXPECT_EQ(At(pixels, 28, 24), 0xFF000000u);

  // A target released while set leaves the back buffer as the target.
  ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
  // Removes target and level from held_ so TearDown does not release them a second time.
  held_.erase(held_.begin() + 1, held_.begin() + 3);
  level->Release();
  target->Release();
  device_->GetRenderTarget(0, &current);
  EXPECT_EQ(current, backBuffer);
  current->Release();
}

// A lost device: frames are not shown until the device can be reset; the reset is refused
// while default-pool textures live; managed textures keep their pixels.
TEST_F(Direct3DDevice, ALostDeviceIsResetAndManagedTexturesKeepTheirPixels) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* managed = Hold(MakeTexture(2, 2, D3DFMT_X8R8G8B8));
  Fill(managed, 2, 2, 4, [](int32_t x, int32_t y) { return 0x00400000u * (x + 1) + 0x40u * (y + 1); });
  // Not held: it must be released by hand before the reset below can succeed.
  Texture* target = MakeTexture(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);

  device_->BeginScene();
  // Loses the device while a scene is open.
  testing::LoseDevice(device_, 2);
  // In the middle of a scene: the draw is dropped, the present fails.
  device_->SetTexture(0, managed);
  DrawQuad(0, 0, 2, 2, 2, 2);
  device_->EndScene();
  // Answers from here on: lost at Present, lost at the first check and at Reset, lost again, then
  // not-reset, after which Reset is accepted.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_TRUE(ReadBackBuffer().empty());  // a capture of a lost device fails
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS parameters = Parameters();
  EXPECT_EQ(device_->Reset(&parameters), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Managed textures lock while the device is lost; the rows arrive at the reset.
  D3DLOCKED_RECT locked;
  // Writes one texel while lost; the others keep the values from Fill.
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(locked.pBits)[0] = 0x00ABCDEF;
  managed->UnlockRect(0);

  // Refused while the default-pool target lives.
  EXPECT_EQ(device_->Reset(&parameters), RESULT_INVALID_CALL);
  target->Release();
  ASSERT_EQ(device_->Reset(&parameters), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

  device_->SetTexture(0, managed);
  device_->BeginScene();
  DrawQuad(0, 0, 2, 2, 2, 2);
  device_->EndScene();
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 0, 0) & 0xFFFFFF, 0xABCDEFu);
  // Fill gave (x, y) the value 0x400000 * (x + 1) + 0x40 * (y + 1): (1, 0) is 0x800040 and (1, 1)
  // is 0x800080.
  EXPECT_EQ(At(pixels, 1, 0) & 0xFFFFFF, 0x800040u);
  EXPECT_EQ(At(pixels, 1, 1) & 0xFFFFFF, 0x800080u);
}

TEST_F(Direct3DDevice, PowerOfTwoDevicesRefuseOtherSizes) {
  // Set before Create, which then reports D3DPTEXTURECAPS_POW2.
  testing::SetPowerOfTwoRequired(true);
  ASSERT_EQ(Create(), D3D_OK);
  D3DCAPS9 caps;
  device_->GetDeviceCaps(&caps);
  EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_POW2);
  Texture* texture = nullptr;
  // A width of 3 is refused; 4 x 2 passes.
  EXPECT_EQ(device_->CreateTexture(3, 4, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr),
            RESULT_INVALID_CALL);
  ASSERT_EQ(device_->CreateTexture(4, 2, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // Not held, so it is released here.
  texture->Release();
}

TEST_F(Direct3DDevice, RefusedCreationsFailUntilTheCountIsUsedUp) {
  // The first Create fails and leaves device_ null; the next one succeeds.
  testing::RefuseDeviceCreations(1);
  EXPECT_EQ(Create(), RESULT_NOT_AVAILABLE);
  EXPECT_EQ(device_, nullptr);
  ASSERT_EQ(Create(), D3D_OK);
  // ErrorName gives the code's symbolic name, and ErrorDescription gives some non-empty text.
  EXPECT_STREQ(ErrorName(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STRNE(ErrorDescription(RESULT_NOT_AVAILABLE), "");
}

// An event query sends the scene's gathered draws on when it is issued, and answers that
// they are done once the GPU has drawn them.
TEST_F(Direct3DDevice, AnEventQueryTellsWhenTheDrawsAskedForAreDone) {
  ASSERT_EQ(Create(), D3D_OK);
  Query* refused = nullptr;
  // A query type other than the event type is refused.
  EXPECT_EQ(device_->CreateQuery(static_cast<D3DQUERYTYPE>(1), &refused), RESULT_INVALID_CALL);
  Query* event = nullptr;
  ASSERT_EQ(device_->CreateQuery(D3DQUERYTYPE_EVENT, &event), D3D_OK);
  Hold(event);
  // An event that was never issued answers done at once.
  EXPECT_EQ(event->GetData(nullptr, 0, D3DGETDATA_FLUSH), D3D_OK);
  // Issue without D3DISSUE_END is refused.
  EXPECT_EQ(event->Issue(0), RESULT_INVALID_CALL);

  Texture* texture = Hold(MakeTexture(8, 8, D3DFMT_X8R8G8B8));
  Fill(texture, 8, 8, 4, [](int32_t, int32_t) { return 0x0000FF00u; });
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->BeginScene();
  DrawQuad(0, 0, 8, 8, 8, 8);
  // The draw is only gathered, so nothing has been uploaded yet.
  EXPECT_EQ(testing::GetStatistics(device_).vertexUploads, 0u);
  ASSERT_EQ(event->Issue(D3DISSUE_END), D3D_OK);
  // Issuing sends the gathered draw, one vertex upload, while the scene stays open.
  EXPECT_EQ(testing::GetStatistics(device_).vertexUploads, 1u);
  uint32_t data = 0;
  // Asking for data into a buffer is refused for this query.
  EXPECT_EQ(event->GetData(&data, sizeof data, D3DGETDATA_FLUSH), RESULT_INVALID_CALL);
  // S_FALSE means not done yet; the loop below polls until D3D_OK or the bound.
  Result answer = S_FALSE;
  // An outer bound: the GPU has one quad to draw.
  for (int polls = 0; answer == S_FALSE && polls < 100000; ++polls)
    answer = event->GetData(nullptr, 0, D3DGETDATA_FLUSH);
  EXPECT_EQ(answer, D3D_OK);
  device_->EndScene();
  // The quad is still drawn once the scene ends, so issuing did not drop it.
  EXPECT_EQ(At(ReadBackBuffer(), 3, 3) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(Direct3DDevice, TexturesKeepTheirDeviceAlive) {
  ASSERT_EQ(Create(), D3D_OK);
  Texture* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8);
  Surface* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  EXPECT_EQ(texture->Release(), 1u);  // the level holds the texture
  EXPECT_EQ(device_->Release(), 1u);  // the texture holds the device
  // Cleared so that TearDown does not release the device again.
  device_ = nullptr;
  D3DLOCKED_RECT locked;
  // The level still locks, since the texture and the device it keeps are alive.
  EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  level->UnlockRect();
  // The last release drops the level, and with it the texture and the device.
  EXPECT_EQ(level->Release(), 0u);
}

}  // namespace
}  // namespace velmora::platform::d3d9
