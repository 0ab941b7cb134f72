#include "classes/graphics/cjpg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <new>

#include "classes/graphics/filebytes.h"

namespace velmora {
namespace {

// What libjpeg may allocate for one picture besides its surface: a progressive
// picture keeps all its coefficients (128 bytes a block), which for the largest
// surface of three full-resolution components is one and a half times its bytes.
constexpr long kMaxDecoderMemory = static_cast<long>(ISurface::MAX_BYTES / 2 * 3);
// Encoders write a handful of scans; thousands of near-empty ones, each a pass over
// every block, only make a small file cost minutes.
constexpr int kMaxScans = 100;

// libjpeg's errors end in a long jump back to the decoder, whose frames below hold no
// C++ objects that need destroying; nothing is printed. Running out of data, or into a
// marker in the middle of a scan, is only a warning to libjpeg (it pads the picture
// with grey): here it fails the decode, at the first block that is missing.
struct ErrorTrap {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  jmp_buf jump;
};

void FailDecode(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    FailDecode(info);
}

void OnProgress(j_common_ptr info) {
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    FailDecode(info);
}

// Errors, warnings, progress and the memory bound, before the decompressor is made.
void Trap(jpeg_decompress_struct& info, ErrorTrap& trap) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = &FailDecode;
  trap.manager.emit_message = &OnMessage;
  trap.progress = jpeg_progress_mgr();
  trap.progress.progress_monitor = &OnProgress;
}

void Create(jpeg_decompress_struct& info, ErrorTrap& trap) {
  jpeg_create_decompress(&info);
  info.progress = &trap.progress;
  info.mem->max_memory_to_use = kMaxDecoderMemory;
}

// Whether `size` bytes can hold the picture the header claims: its surface is within
// MAX_BYTES and, with Huffman coding, every block of every component is at least one
// bit of the data (its DC code). Arithmetic coding may leave out the data of a plain
// picture entirely (the decoder supplies zeros); it is held to a ratio that no real
// picture reaches. Asked before libjpeg allocates for the picture, so that a short
// file claiming a huge picture fails at once instead of costing minutes.
bool CanHoldPicture(jpeg_decompress_struct& info, size_t size, int32_t bytesPerPixel) {
  constexpr uint64_t kArithmeticBlocksPerByte = 1024;
  jpeg_calc_output_dimensions(&info);
  if (!FitsSurface(info.output_width, info.output_height, bytesPerPixel)) return false;
  uint64_t blocks = 0;
  for (int i = 0; i < info.num_components; ++i)
    blocks += uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
  return blocks <= uint64_t{size} * (info.arith_code ? kArithmeticBlocksPerByte : 8);
}

void Configure(jpeg_decompress_struct& info) {
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.quantize_colors = FALSE;
  info.two_pass_quantize = FALSE;
  info.dither_mode = JDITHER_NONE;
  info.desired_number_of_colors = 216;
}

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

bool GrowPlane(std::vector<uint8_t>& plane, size_t bytes) {
  try {
    plane.resize(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Decodes a one-component JPEG into `plane`; answers its size. True on failure.
bool DecodeAlphaPlane(const uint8_t* data, size_t size, std::vector<uint8_t>& plane, JDIMENSION& width,
                      JDIMENSION& height) {
  ErrorTrap trap;
  jpeg_decompress_struct info;
  Trap(info, trap);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  Create(info, trap);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  Configure(info);
  if (info.num_components != 1 || !CanHoldPicture(info, size, 1)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  if (info.output_components != 1) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const size_t bytes = static_cast<size_t>(info.output_width) * info.output_height;
  if (plane.size() < bytes && !GrowPlane(plane, bytes)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = plane.data() + static_cast<size_t>(info.output_scanline) * info.output_width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  jpeg_destroy_decompress(&info);
  return false;
}

}  // namespace

void CJpg::GetExtensions(std::vector<std::string>& extensions) const {
  extensions = {"jpg", "jpeg", "JPG", "JPEG"};
}

bool CJpg::Load(ISurface* surface, CFile* file) {
  if (ReadRestOfFile(file, fileBytes_)) return true;
  return Decode(surface, fileBytes_.data(), fileBytes_.size());
}

bool CJpg::Decode(ISurface* surface, const uint8_t* data, size_t size, const uint8_t* alpha,
                  size_t alphaSize) {
  if (!surface || !LooksLikeJpeg(data, size)) return true;
  const bool withAlpha = alpha != nullptr;
  JDIMENSION alphaWidth = 0, alphaHeight = 0;
  if (withAlpha && (!LooksLikeJpeg(alpha, alphaSize) ||
                    DecodeAlphaPlane(alpha, alphaSize, alphaPlane_, alphaWidth, alphaHeight)))
    return true;

  ErrorTrap trap;
  jpeg_decompress_struct info;
  volatile bool locked = false;
  Trap(info, trap);
  if (setjmp(trap.jump)) {
    if (locked) surface->Unlock();
    jpeg_destroy_decompress(&info);
    return true;
  }
  Create(info, trap);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  Configure(info);
  ISurface::PIXEL_BITS format;
  if (info.num_components == 3) {
    info.out_color_space = JCS_EXT_BGRA;  // four bytes a pixel, straight into the row
    format = withAlpha ? ISurface::PIXEL_A8R8G8B8 : ISurface::PIXEL_X8R8G8B8;
  } else if (info.num_components == 1 && !withAlpha) {
    info.out_color_space = JCS_GRAYSCALE;
    format = ISurface::PIXEL_A8;
  } else {
    jpeg_destroy_decompress(&info);
    return true;
  }
  if (!CanHoldPicture(info, size, BytesPerPixel(format))) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  // The alpha picture must cover this one exactly: a smaller one would be read past
  // its end.
  const bool sizeMismatch =
      withAlpha && (alphaWidth != info.output_width || alphaHeight != info.output_height);
  if (sizeMismatch || info.output_width > INT32_MAX || info.output_height > INT32_MAX ||
      surface->Init(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), format,
                    0) ||
      // Rows are written through GetRow: a texture's pitch is known only while it is
      // locked and may be wider than the picture.
      static_cast<size_t>(surface->GetBytesPerPixel()) != static_cast<size_t>(info.output_components)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  surface->Lock();
  locked = true;
  while (info.output_scanline < info.output_height) {
    const JDIMENSION y = info.output_scanline;
    JSAMPROW row = surface->GetRow(static_cast<int32_t>(y));
    if (!row) FailDecode(reinterpret_cast<j_common_ptr>(&info));
    jpeg_read_scanlines(&info, &row, 1);
    if (withAlpha) {
      const uint8_t* alphaRow = alphaPlane_.data() + static_cast<size_t>(y) * info.output_width;
      for (JDIMENSION x = 0; x < info.output_width; ++x) row[x * 4 + 3] = alphaRow[x];
    }
  }
  jpeg_finish_decompress(&info);
  surface->Unlock();
  jpeg_destroy_decompress(&info);
  return false;
}

}  // namespace velmora
