#include "classes/graphics/cpng.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "classes/graphics/decodestop.h"
#include "classes/graphics/pngtexts.h"

namespace velmora {
namespace {

// libpng reports errors by a long jump back into the decoder, whose frames below hold
// no C++ objects that need destroying; warnings are dropped. Nothing is printed.
void FailDecode(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

png_voidp CappedMalloc(png_structp png, png_alloc_size_t size) {
  return size <= *static_cast<png_alloc_size_t*>(png_get_mem_ptr(png)) ? std::malloc(size) : nullptr;
}

void Free(png_structp, png_voidp block) {
  std::free(block);
}

void ReadFromFile(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<CFile*>(png_get_io_ptr(png));
  // A file that ends early fails the decode instead of leaving rows unfilled.
  if (length > UINT32_MAX || file->Read(data, static_cast<uint32_t>(length)) != length)
    png_error(png, "short");
}

void WriteToBuffer(png_structp png, png_bytep data, size_t length) {
  if (!static_cast<CPngWriteBuffer*>(png_get_io_ptr(png))->Append(data, length)) png_error(png, "no memory");
}

void FlushNothing(png_structp) {}

bool HasPngHeader(CFile* file) {
  static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
  uint8_t head[16];
  if (file->Read(head, sizeof head) != sizeof head) return false;
  return std::memcmp(head, kSignature, 4) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0;
}

// Bounds on what a file may make libpng hold besides the picture. Ancillary chunks are
// kept whole, so each is bounded, and so is their number; text chunks come to the
// reader as they are and are kept within a total of their own (PngTexts). libpng only
// warns of a chunk longer than its limit and allocates what the length claims all the
// same: its allocations go through CappedMalloc, which refuses more than a chunk may
// take except while the rows of a picture that passed the checks are read, so that a
// lying length fails at its first missing byte.
constexpr png_alloc_size_t kMaxChunkBytes = 4u << 20;
constexpr png_alloc_size_t kAllocationCap = kMaxChunkBytes + (64u << 10);
constexpr png_uint_32 kMaxCachedChunks = 64;
// No side of a surface is longer: MAX_BYTES of one-byte pixels in 64 rows.
constexpr png_uint_32 kMaxSide = 1u << 24;
// Deflate writes at least two bits for 258 bytes, so the data of a picture is at least
// its rows' bytes divided by this.
constexpr int64_t kDeflateMaxRatio = 1032;

// The surface format for the colour type and depth; -1 for one that is not read.
int ChooseFormat(png_structp png, png_infop info) {
  const int depth = png_get_bit_depth(png, info);
  switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      return ISurface::PIXEL_A8;
    case PNG_COLOR_TYPE_RGB:
      return depth == 8 || depth == 16 ? ISurface::PIXEL_X8R8G8B8 : -1;
    case PNG_COLOR_TYPE_PALETTE:
      return png_get_valid(png, info, PNG_INFO_tRNS) ? ISurface::PIXEL_A8R8G8B8 : ISurface::PIXEL_X8R8G8B8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return ISurface::PIXEL_A8R8G8B8;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return depth == 8 || depth == 16 ? ISurface::PIXEL_A8R8G8B8 : -1;
    default:
      return -1;
  }
}

// Sets up the conversions into the surface's layout; answers the number of passes.
int SetConversions(png_structp png, png_infop info, int format) {
  const int depth = png_get_bit_depth(png, info);
  switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      png_set_palette_to_rgb(png);
      if (format == ISurface::PIXEL_A8R8G8B8) png_set_tRNS_to_alpha(png);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
  }
  if (format == ISurface::PIXEL_X8R8G8B8) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (depth == 16) png_set_strip_16(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

// Whether the picture the header claims can be had: the surface takes its size (within
// MAX_BYTES and, on a texture, the device's largest side) and the bytes after the
// header can inflate to all its rows. Asked before libpng makes its row buffers and
// before the surface is made, so that a short file claiming a huge picture, or a
// picture the renderer cannot show, costs nothing.
bool CanHoldPicture(png_structp png, png_infop info, const ISurface& surface, int format, int64_t fileBytes) {
  const int64_t width = png_get_image_width(png, info);
  const int64_t height = png_get_image_height(png, info);
  if (!surface.CanInit(width, height, static_cast<ISurface::PIXEL_BITS>(format))) return false;
  const int64_t rowBytes = static_cast<int64_t>(png_get_rowbytes(png, info)) + 1;  // and its filter byte
  return height * rowBytes <= fileBytes * kDeflateMaxRatio;
}

// What a decode keeps outside the frames that libpng's long jump leaves.
struct ReadState {
  ISurface* surface = nullptr;
  int64_t fileBytes = 0;  // from the start of the PNG to the end of the file
  CPng::TextChunks* texts = nullptr;
  png_alloc_size_t* allocationCap = nullptr;
  volatile bool locked = false;
  // The texts before the picture; those after it are skipped unread.
  PngTexts headerTexts;
  bool pastHeader = false;
  DecodeStop stop;
};

const png_byte kTextChunkTypes[] = "tEXt\0zTXt\0iTXt";

// libpng hands the text chunks over as raw bytes, within the chunk bound, instead of
// inflating and keeping them itself. No exception may cross libpng's frames: a text
// that finds no memory is dropped.
int TakeTextChunk(png_structp png, png_unknown_chunkp chunk) {
  auto* state = static_cast<ReadState*>(png_get_user_chunk_ptr(png));
  try {
    if (!state->pastHeader)
      state->headerTexts.Take(reinterpret_cast<const char*>(chunk->name), chunk->data, chunk->size);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

// The decode itself, run below the jump target in a frame of its own, so that the
// frame holding the target keeps nothing in registers that the jump would lose.
[[gnu::noinline]] bool ReadPicture(png_structp png, png_infop info, ReadState& state) {
  png_read_info(png, info);
  state.pastHeader = true;
  *state.texts = state.headerTexts.Texts();
  ISurface* surface = state.surface;
  if (!surface) return false;

  const int format = ChooseFormat(png, info);
  if (format < 0 || !CanHoldPicture(png, info, *surface, format, state.fileBytes)) return true;
  *state.allocationCap = ~png_alloc_size_t{0};  // the row buffers
  const int passes = SetConversions(png, info, format);
  const auto width = static_cast<int32_t>(png_get_image_width(png, info));
  const auto height = static_cast<int32_t>(png_get_image_height(png, info));
  if (surface->Init(width, height, static_cast<ISurface::PIXEL_BITS>(format), 0) ||
      // Rows are written through GetRow: a texture's pitch is known only while it is
      // locked and may be wider than the picture.
      png_get_rowbytes(png, info) != static_cast<size_t>(width) * surface->GetBytesPerPixel())
    return true;
  const size_t rowBytes = png_get_rowbytes(png, info);
  surface->Lock();
  state.locked = true;
  // Row by row, each pass of an interlaced picture over the rows of the one before.
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < height; ++y) {
      if (state.stop.Row(rowBytes)) png_error(png, "stopped");
      png_bytep row = surface->GetRow(y);
      if (!row) png_error(png, "row");
      png_read_row(png, row, nullptr);
    }
  }
  *state.allocationCap = kAllocationCap;  // the chunks after the picture
  png_read_end(png, nullptr);
  surface->Unlock();
  state.locked = false;
  return false;
}

// Encodes the rows, below the jump target as the decode is; a stop that says end fails
// the encode.
[[gnu::noinline]] void WritePicture(png_structp png, png_infop info, ISurface* surface, volatile bool& locked,
                                    const RowStop::Check& stopRequested) {
  png_write_info(png, info);
  png_set_bgr(png);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte
  surface->Lock();
  locked = true;
  RowStop stop(&stopRequested);
  const uint64_t rowBytes =
      static_cast<uint64_t>(surface->GetWidth()) * static_cast<uint64_t>(surface->GetBytesPerPixel());
  for (int32_t y = 0; y < surface->GetHeight(); ++y) {
    if (stop.Row(rowBytes)) png_error(png, "stopped");
    png_bytep row = surface->GetRow(y);
    if (!row) png_error(png, "row");
    png_write_row(png, row);
  }
  png_write_end(png, info);
  surface->Unlock();
  locked = false;
}

}  // namespace

void CPng::GetExtensions(std::vector<std::string>& extensions) const {
  extensions = {"png", "PNG"};
}

bool CPng::IsOwnFormat(CFile* file) {
  return file && HasPngHeader(file);
}

bool CPng::Load(ISurface* surface, CFile* file) {
  if (!file) return true;
  const int32_t start = file->Tell();
  if (start < 0 || !HasPngHeader(file) || file->Seek(start, SEEK_SET) != 0) return true;

  png_alloc_size_t allocationCap = kAllocationCap;
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &FailDecode, &IgnoreWarning,
                                             &allocationCap, &CappedMalloc, &Free);
  if (!png) return true;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_infop info = png_create_info_struct(png);
  ReadState state;
  state.surface = surface;
  state.fileBytes = static_cast<int64_t>(file->GetSize()) - start;
  state.texts = &texts_;
  state.allocationCap = &allocationCap;
  state.stop = DecodeStop(&stopRequested_);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTextChunkTypes, 3);
  png_set_read_user_chunk_fn(png, &state, &TakeTextChunk);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (state.locked) surface->Unlock();
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  png_set_read_fn(png, file, &ReadFromFile);
  const bool failed = ReadPicture(png, info, state);
  png_destroy_read_struct(&png, &info, nullptr);
  return failed;
}

bool CPng::SaveWithText(ISurface* surface, CPngWriteBuffer& buffer, int level, const TextChunks& texts) {
  buffer.Rewind();
  if (!surface) return true;
  int colourType;
  switch (surface->GetPixelBits()) {
    case ISurface::PIXEL_A8:
      colourType = PNG_COLOR_TYPE_GRAY;
      break;
    case ISurface::PIXEL_X8R8G8B8:
      colourType = PNG_COLOR_TYPE_RGB;
      break;
    case ISurface::PIXEL_A8R8G8B8:
      colourType = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
    default:
      return true;
  }
  const int32_t width = surface->GetWidth(), height = surface->GetHeight();
  if (width < 1 || height < 1) return true;

  std::vector<png_text> chunks;
  for (const auto& [keyword, text] : texts) {
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>(keyword.c_str());
    chunk.text = const_cast<char*>(text.c_str());
    chunk.text_length = text.size();
    chunks.push_back(chunk);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &FailDecode, &IgnoreWarning);
  if (!png) return true;
  png_infop info = png_create_info_struct(png);
  volatile bool locked = false;
  if (!info || setjmp(png_jmpbuf(png))) {
    if (locked) surface->Unlock();
    png_destroy_write_struct(&png, &info);
    return true;
  }
  png_set_write_fn(png, &buffer, &WriteToBuffer, &FlushNothing);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!chunks.empty()) png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
  WritePicture(png, info, surface, locked, stopRequested_);
  png_destroy_write_struct(&png, &info);
  return false;
}

}  // namespace velmora
