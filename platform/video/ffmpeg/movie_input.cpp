#include "platform/video/ffmpeg/movie_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform::video {
namespace {

// FFmpeg's demuxer names (a demuxer passes when one of its names is listed): the
// containers that games ship movies in. None of them is a list of other files, as
// playlists, manifests, concatenation lists and image sequences are: this list is what
// keeps those out, since some of them open the files they name on their own. What a
// listed container may still name (a QuickTime data reference) RefuseFurtherFile
// refuses.
constexpr char kPlainContainers[] = "avi,asf,flv,matroska,mov,mpeg,mpegts,mpegvideo,ogg";
constexpr int kReadBufferBytes = 64 * 1024;

int ReadFile(void* opaque, uint8_t* buffer, int size) {
  const int file = *static_cast<const int*>(opaque);
  for (;;) {
    const ssize_t read = ::read(file, buffer, static_cast<size_t>(size));
    if (read > 0) return static_cast<int>(read);
    if (read == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  const int file = *static_cast<const int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat status;
    return fstat(file, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
  }
  const off_t position = lseek(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

// Every name that a demuxer opens through the container's opener besides the movie's
// own file is refused: a container's references to outside data. It is no guard
// against lists and manifests, some of which open their entries without it (a
// concatenation list does): the format list above keeps those out.
int RefuseFurtherFile(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

MovieInput::~MovieInput() {
  avformat_close_input(&format_);
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
  if (file_ >= 0) close(file_);
}

bool MovieInput::Open(const std::string& path, bool& notFound) {
  // A pipe or a device would block the reader.
  file_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status;
  notFound = file_ < 0 || fstat(file_, &status) != 0 || !S_ISREG(status.st_mode);
  if (notFound) return true;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
  if (!buffer) return true;
  io_ = avio_alloc_context(buffer, kReadBufferBytes, 0, &file_, ReadFile, nullptr, SeekFile);
  if (!io_) {
    av_free(buffer);
    return true;
  }
  format_ = avformat_alloc_context();
  if (!format_) return true;
  format_->pb = io_;
  format_->io_open = RefuseFurtherFile;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kPlainContainers, 0);
  // The name still takes part in recognising the format, by its extension.
  const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  // A failed open has freed the container (not the I/O context, which is ours).
  return opened < 0;
}

}  // namespace velmora::platform::video
