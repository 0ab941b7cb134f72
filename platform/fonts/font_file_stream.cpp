#include "platform/fonts/font_file_stream.h"

#include "platform/file/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace velmora::platform {
namespace {

constexpr unsigned long kBlockBytes = 4096;
constexpr size_t kBlocks = 16;
// Reads this long (tables loaded whole when the face opens) bypass the blocks.
constexpr unsigned long kDirectFrom = 4 * kBlockBytes;

struct FontFile {
  FT_StreamRec stream{};  // first: FreeType's stream pointer is the file's
  int fd = -1;
  struct Block {
    unsigned long index = 0;
    unsigned long bytes = 0;  // 0 while empty
    uint64_t lastUse = 0;
    std::array<unsigned char, kBlockBytes> data;
  };
  std::array<Block, kBlocks> blocks;
  Block* last = nullptr;  // FreeType reads a table a few bytes at a time
  uint64_t uses = 0;
};

FontFile& FileOf(FT_Stream stream) {
  return *reinterpret_cast<FontFile*>(stream);
}

unsigned long ReadAt(int fd, unsigned long offset, unsigned char* buffer, unsigned long count) {
  return static_cast<unsigned long>(ReadDescriptorAt(fd, static_cast<int64_t>(offset), buffer, count));
}

// The block of the file at `index`, read if it is not kept; null when it cannot be read.
const FontFile::Block* BlockAt(FontFile& file, unsigned long index) {
  if (file.last && file.last->index == index) return file.last;
  FontFile::Block* oldest = &file.blocks[0];
  for (FontFile::Block& block : file.blocks) {
    if (block.bytes && block.index == index) {
      block.lastUse = ++file.uses;
      file.last = &block;
      return &block;
    }
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  const unsigned long offset = index * kBlockBytes;
  const unsigned long wanted = std::min(kBlockBytes, file.stream.size - offset);
  oldest->bytes = 0;
  file.last = nullptr;
  if (ReadAt(file.fd, offset, oldest->data.data(), wanted) != wanted) return nullptr;
  oldest->index = index;
  oldest->bytes = wanted;
  oldest->lastUse = ++file.uses;
  file.last = oldest;
  return oldest;
}

// FreeType seeks with a zero count and reads with a non-zero one: a seek answers
// non-zero past the end, a read the bytes placed.
unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset > stream->size ? 1 : 0;
  FontFile& file = FileOf(stream);
  if (offset >= stream->size) return 0;
  count = std::min(count, stream->size - offset);
  if (count >= kDirectFrom) return ReadAt(file.fd, offset, buffer, count);
  unsigned long done = 0;
  while (done < count) {
    const FontFile::Block* block = BlockAt(file, (offset + done) / kBlockBytes);
    if (!block) break;
    const unsigned long within = (offset + done) % kBlockBytes;
    if (within >= block->bytes) break;
    const unsigned long piece = std::min(count - done, block->bytes - within);
    std::memcpy(buffer + done, block->data.data() + within, piece);
    done += piece;
  }
  return done;
}

void Close(FT_Stream stream) {
  FontFile* file = &FileOf(stream);
  close(file->fd);
  delete file;
}

}  // namespace

FT_Stream OpenFontFileStream(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  auto* file = new FontFile();
  file->fd = fd;
  file->stream.size = static_cast<unsigned long>(status.st_size);
  file->stream.read = Read;
  file->stream.close = Close;
  return &file->stream;
}

}  // namespace velmora::platform
