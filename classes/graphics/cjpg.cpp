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

// libjpeg's errors end in a long jump back to the decoder, whose frames below hold no
// C++ objects that need destroying; nothing is printed. Running out of data is only a
// warning to libjpeg (it pads the picture with grey): here it fails the decode.
struct ErrorTrap {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void FailDecode(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) FailDecode(info);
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
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = &FailDecode;
  trap.manager.emit_message = &OnMessage;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  Configure(info);
  jpeg_start_decompress(&info);
  if (info.output_components != 1 || static_cast<uint64_t>(info.output_width) * info.output_height >
                                         static_cast<uint64_t>(ISurface::MAX_BYTES)) {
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
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = &FailDecode;
  trap.manager.emit_message = &OnMessage;
  if (setjmp(trap.jump)) {
    if (locked) surface->Unlock();
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_create_decompress(&info);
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
