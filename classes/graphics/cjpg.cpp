#include "classes/graphics/cjpg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <new>

#include "classes/graphics/decodestop.h"
#include "classes/graphics/filebytes.h"
#include "classes/graphics/jpegscanwork.h"

namespace velmora {
namespace {

// What libjpeg may allocate for one picture besides its surface. A picture of several
// scans keeps all its coefficients, 128 bytes a block: twice the bytes of a grey
// surface, one and a half times those of a colour one at full resolution. The rest is
// a few rows of every component, a few MiB at the widest.
constexpr int64_t kDecoderBytesPerSurfaceByte = 2;
constexpr long kDecoderRowBytes = 16L << 20;
// A scan is a pass over every block of its components, however few bytes it has.
// Encoders visit each block in at most six to eight scans (a progressive picture's
// usual ten scans give each component four to six); sixteen passes over all the blocks
// of the picture leave twice that.
constexpr uint64_t kMaxScanPasses = 16;
// Encoders write a handful of scans; thousands of tiny ones only add each scan's setup.
constexpr int kMaxScans = 100;

// libjpeg's errors end in a long jump back to the decoder, whose frames below hold no
// C++ objects that need destroying; nothing is printed. Running out of data, or into a
// marker in the middle of a scan, is only a warning to libjpeg (it pads the picture
// with grey): here it fails the decode, at the first block that is missing.
struct ErrorTrap {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  jmp_buf jump;
  // The scans read so far and the blocks they visit, against the most allowed: the
  // count from the markers refuses a file before decoding, this one holds the bound
  // wherever the two might read a damaged file differently.
  int lastScan = 0;
  uint64_t scanBlocks = 0;
  uint64_t maxScanBlocks = 0;
  DecodeStop stop;
};

void FailDecode(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    FailDecode(info);
}

uint64_t PictureBlocks(const jpeg_decompress_struct& info) {
  uint64_t blocks = 0;
  for (int i = 0; i < info.num_components; ++i)
    blocks += uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
  return blocks;
}

// Called before every row of blocks the decoder reads, and so before the first of
// every scan, and before every call that asks it for rows.
void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* trap = reinterpret_cast<ErrorTrap*>(common->err);
  if (trap->stop.Row(uint64_t{info->output_width} * static_cast<uint64_t>(info->out_color_components)))
    FailDecode(common);
  if (info->input_scan_number == trap->lastScan) return;
  trap->lastScan = info->input_scan_number;
  for (int i = 0; i < info->comps_in_scan; ++i)
    trap->scanBlocks +=
        uint64_t{info->cur_comp_info[i]->width_in_blocks} * info->cur_comp_info[i]->height_in_blocks;
  if (info->input_scan_number > kMaxScans || trap->scanBlocks > trap->maxScanBlocks) FailDecode(common);
}

// Errors, warnings and progress, before the decompressor is made.
void Trap(jpeg_decompress_struct& info, ErrorTrap& trap, const IGraphicLoader::StopCheck& stopRequested) {
  trap.stop = DecodeStop(&stopRequested);
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = &FailDecode;
  trap.manager.emit_message = &OnMessage;
  trap.progress = jpeg_progress_mgr();
  trap.progress.progress_monitor = &OnProgress;
}

// The header is read with room for the decoder's rows only; the picture's own bound
// comes once it has passed the checks.
void Create(jpeg_decompress_struct& info, ErrorTrap& trap) {
  jpeg_create_decompress(&info);
  info.progress = &trap.progress;
  info.mem->max_memory_to_use = kDecoderRowBytes;
}

void Configure(jpeg_decompress_struct& info) {
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.quantize_colors = FALSE;
  info.two_pass_quantize = FALSE;
  info.dither_mode = JDITHER_NONE;
  info.desired_number_of_colors = 216;
}

// Whether the data can hold the picture the header claims: with Huffman coding every
// block of every component is at least one bit of the data (its DC code). Arithmetic
// coding may leave out the data of a plain picture entirely (the decoder supplies
// zeros); it is held to a ratio that no real picture reaches.
bool DataCanHoldBlocks(const jpeg_decompress_struct& info, size_t size) {
  constexpr uint64_t kArithmeticBlocksPerByte = 1024;
  return PictureBlocks(info) <= uint64_t{size} * (info.arith_code ? kArithmeticBlocksPerByte : 8);
}

// Whether the scans the markers announce stay within the passes allowed.
bool ScansWithinBound(const jpeg_decompress_struct& info, const uint8_t* data, size_t size) {
  std::vector<JpegComponentBlocks> components;
  for (int i = 0; i < info.num_components; ++i)
    components.push_back({info.comp_info[i].component_id,
                          uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks});
  const JpegScanWork work = CountJpegScanWork(data, size, components);
  return work.scans <= kMaxScans && work.blocks <= PictureBlocks(info) * kMaxScanPasses;
}

// Asked after the header and before libjpeg allocates for the picture or decodes any
// of it: the picture fits a surface of `bytesPerPixel` (the caller asks its own
// surface too), its data can hold it and its scans stay within the bound. Sets the
// bounds of the decode on the way.
bool AdmitPicture(jpeg_decompress_struct& info, ErrorTrap& trap, const uint8_t* data, size_t size,
                  int32_t bytesPerPixel) {
  jpeg_calc_output_dimensions(&info);
  if (!FitsSurface(info.output_width, info.output_height, bytesPerPixel) || !DataCanHoldBlocks(info, size) ||
      !ScansWithinBound(info, data, size))
    return false;
  trap.maxScanBlocks = PictureBlocks(info) * kMaxScanPasses;
  const int64_t surfaceBytes = int64_t{info.output_width} * info.output_height * bytesPerPixel;
  info.mem->max_memory_to_use =
      static_cast<long>(surfaceBytes * kDecoderBytesPerSurfaceByte) + kDecoderRowBytes;
  return true;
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

// Decodes a one-component JPEG of exactly width x height pixels into `plane`; a header
// of another size is refused before anything is decoded. True on failure.
bool DecodeAlphaPlane(const uint8_t* data, size_t size, std::vector<uint8_t>& plane, JDIMENSION width,
                      JDIMENSION height, const IGraphicLoader::StopCheck& stopRequested) {
  if (!LooksLikeJpeg(data, size)) return true;
  ErrorTrap trap;
  jpeg_decompress_struct info;
  Trap(info, trap, stopRequested);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  Create(info, trap);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  Configure(info);
  if (info.num_components != 1 || !AdmitPicture(info, trap, data, size, 1) || info.output_width != width ||
      info.output_height != height || info.output_components != 1) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const size_t bytes = static_cast<size_t>(width) * height;
  if (plane.size() < bytes && !GrowPlane(plane, bytes)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = plane.data() + static_cast<size_t>(info.output_scanline) * width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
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

  ErrorTrap trap;
  jpeg_decompress_struct info;
  volatile bool locked = false;
  Trap(info, trap, stopRequested_);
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
  // Every limit the picture will meet, before the alpha picture or this one is decoded.
  // The alpha picture must cover this one exactly: a smaller one would be read past its
  // end.
  if (!AdmitPicture(info, trap, data, size, BytesPerPixel(format)) ||
      !surface->CanInit(info.output_width, info.output_height, format) ||
      (withAlpha && DecodeAlphaPlane(alpha, alphaSize, alphaPlane_, info.output_width, info.output_height,
                                     stopRequested_)) ||
      surface->Init(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), format,
                    0) ||
      // Rows are written through GetRow: a texture's pitch is known only while it is
      // locked and may be wider than the picture.
      static_cast<size_t>(surface->GetBytesPerPixel()) != static_cast<size_t>(info.output_components)) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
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
  locked = false;
  jpeg_destroy_decompress(&info);
  return false;
}

}  // namespace velmora
