// The one file a movie is read from, as the container FFmpeg's demuxer works on.
//
// The movie's name has been checked by the caller; what the file holds has not. A
// playlist or a manifest (HLS, DASH, a concatenation list), an image sequence or a
// reference to outside data inside a container would make the demuxer open further
// files by names that the file itself gives, out of the game folder. So the file is
// opened here and read through an I/O context of our own, the demuxer may open
// nothing else, and only plain container formats are taken: anything else does not
// open, whatever its name says.
#pragma once

#include <string>

struct AVFormatContext;
struct AVIOContext;

namespace velmora::platform::video {

class MovieInput {
 public:
  MovieInput() = default;
  ~MovieInput();
  MovieInput(const MovieInput&) = delete;
  MovieInput& operator=(const MovieInput&) = delete;

  // Opens the regular file `path` (a Linux path) and reads its container's header.
  // True on failure, with `notFound` telling whether the file itself did not open.
  bool Open(const std::string& path, bool& notFound);
  // The open container; null before a successful Open. Owned by the input.
  AVFormatContext* format() const { return format_; }

 private:
  int file_ = -1;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

}  // namespace velmora::platform::video
