// The FFmpeg side of a movie, built as a module of its own (see movie_decoder.h): the
// program loads it, and the FFmpeg libraries with it, only when a game plays a movie.
#include "platform/video/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/video/ffmpeg/movie_input.h"

namespace velmora::platform::video {
namespace {

// The target time base for av_rescale_q, so that stream stamps come out in milliseconds.
constexpr AVRational kMilliseconds{1, 1000};
// Time stamps beyond this many milliseconds (about 285 years) are damaged: they are
// clamped, so that the arithmetic on them stays in range.
constexpr int64_t kMaxMilliseconds = int64_t{1} << 53;
// A sound frame longer than this is damaged data; it is passed over.
constexpr int64_t kMaxSoundFrameSamples = int64_t{60} * kAudioOutputRate;
// The frame duration used when the stream's frame rate is missing or gives a duration outside 1 to
// 1000 milliseconds.
constexpr int64_t kDefaultFrameMilliseconds = 33;

int64_t ClampMilliseconds(int64_t value) {
  return std::clamp(value, -kMaxMilliseconds, kMaxMilliseconds);
}

// A time stamp of the stream as milliseconds from the movie's start; `fallback` for a
// stamp that is missing.
int64_t StampToMilliseconds(int64_t stamp, AVRational timeBase, int64_t origin, int64_t fallback) {
  // Example: stamp 90000 in time base 1/90000 gives 1000 ms; with an origin of 500 the result is
  // 500. A stamp before the origin gives 0.
  if (stamp == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) return fallback;
  const int64_t milliseconds = ClampMilliseconds(av_rescale_q(stamp, timeBase, kMilliseconds));
  return std::max<int64_t>(0, milliseconds - origin);
}

void FreePacket(AVPacket* packet) {
  av_packet_free(&packet);
}

// One decoded stream: its codec, the packets read for it and a decoded frame that
// could not be handed on yet.
struct Stream {
  // -1 matches no packet's stream index, so ReadPacket drops packets for a stream that never
  // opened.
  int index = -1;
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  std::deque<AVPacket*> packets;
  AVFrame* frame = nullptr;
  // Set while `frame` holds a decoded frame that has not been handed on; Step makes no progress on
  // the stream until it is cleared.
  bool pending = false;
  bool flushed = false;
  // Starts true so that a stream OpenStream never set up reads as idle in Step; OpenStream sets it
  // false.
  bool ended = true;

  bool Active() const { return codec != nullptr; }
  // Leaves State::queuedPacketBytes as it was; GiveUp subtracts this stream's share first.
  void Close() {
    for (AVPacket* queued : packets) FreePacket(queued);
    packets.clear();
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

// kWorked: progress was made. kBlocked: a decoded frame waits to be handed on. kNeedsPacket: the
// decoder wants input and none is queued. kIdle: the stream is closed or finished.
enum class StreamStep { kWorked, kBlocked, kNeedsPacket, kIdle };

struct State {
  // First, so that it closes after the decoders.
  MovieInput input;
  // Borrowed from `input`, which frees it; the destructor leaves it alone.
  AVFormatContext* format = nullptr;
  Stream video;
  Stream audio;
  AVPacket* packet = nullptr;
  bool demuxEnded = false;
  // The byte total of the packets queued in both streams, kept within
  // Decoder::kMaxQueuedPacketBytes.
  size_t queuedPacketBytes = 0;
  // The container's start time in milliseconds, subtracted from every stamp so that the movie
  // counts from 0.
  int64_t origin = 0;
  int32_t aspectX = 1;
  int32_t aspectY = 1;

  SwsContext* scaler = nullptr;
  int64_t frameMilliseconds = kDefaultFrameMilliseconds;
  // The stamp given to the next picture that has none of its own.
  int64_t nextVideoTime = 0;

  SwrContext* resampler = nullptr;
  // The input layout, sample format and rate the resampler was built for; a frame that differs in
  // any of them rebuilds it.
  AVChannelLayout resamplerLayout{};
  int resamplerFormat = -1;
  int resamplerRate = 0;
  std::vector<uint8_t> sound;
  // How many bytes of `sound` the PCM ring has taken so far.
  size_t soundOffset = 0;
  bool soundPending = false;

  ~State() {
    video.Close();
    audio.Close();
    av_packet_free(&packet);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
  }

  // On any failure `target` is left untouched, so it stays inactive and ended.
  bool OpenStream(Stream& target, AVMediaType type) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (index < 0 || !codec) return false;
    AVStream* stream = format->streams[index];
    // A cover picture stored beside the sound is no movie.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    if (type == AVMEDIA_TYPE_VIDEO && (stream->codecpar->width <= 0 || stream->codecpar->height <= 0))
      return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return false;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "max_pixels", Movie::kMaxDecodedPixels, 0);
    // One thread of decoding: the movie's own thread is the one the game does not wait for.
    av_dict_set(&options, "threads", "1", 0);
    // The comma sets pkt_timebase before avcodec_open2, and only when the parameters were copied.
    const bool failed =
        avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        (context->pkt_timebase = stream->time_base, avcodec_open2(context, codec, &options) < 0);
    av_dict_free(&options);
    // A null frame stands for both a failed open and a failed allocation, and both free the
    // context.
    AVFrame* frame = failed ? nullptr : av_frame_alloc();
    if (!frame) {
      avcodec_free_context(&context);
      return false;
    }
    target.index = index;
    target.stream = stream;
    target.codec = context;
    target.frame = frame;
    target.ended = false;
    return true;
  }

  void SetUpPictureShape() {
    AVStream* stream = video.stream;
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      // Example: a rate of 30000/1001 gives 1000 * 1001 / 30000, about 33.4, rounded to 33.
      const int64_t milliseconds = av_rescale(1000, rate.den, rate.num);
      if (milliseconds >= 1 && milliseconds <= 1000) frameMilliseconds = milliseconds;
    }
    AVRational sample = av_guess_sample_aspect_ratio(format, stream, nullptr);
    if (sample.num <= 0 || sample.den <= 0) sample = AVRational{1, 1};
    int x = 1, y = 1;
    // Example: 720 by 576 with samples of 16:15 gives 11520:8640, reduced to 4:3.
    av_reduce(&x, &y, int64_t{stream->codecpar->width} * sample.num,
              int64_t{stream->codecpar->height} * sample.den, 1 << 30);
    if (x > 0 && y > 0) {
      aspectX = x;
      aspectY = y;
    }
  }

  // Takes a decoded frame, sends a packet or asks for one.
  StreamStep Step(Stream& stream) {
    if (!stream.Active() || stream.ended) return StreamStep::kIdle;
    if (stream.pending) return StreamStep::kBlocked;
    // A pending frame is drained before another packet is sent, since the decoder may refuse input
    // while it still holds output.
    const int received = avcodec_receive_frame(stream.codec, stream.frame);
    if (received == 0) {
      stream.pending = true;
      return StreamStep::kWorked;
    }
    // AVERROR_EOF after a flush lands here too.
    if (received != AVERROR(EAGAIN)) {
      // The end of the flushed stream, or a decoder that cannot go on.
      stream.ended = true;
      return StreamStep::kWorked;
    }
    if (!stream.packets.empty()) {
      AVPacket* next = stream.packets.front();
      stream.packets.pop_front();
      // The total drops before the packet is freed, while its size can still be read.
      queuedPacketBytes -= static_cast<size_t>(next->size);
      // A packet that does not decode is passed over, as a player passes over a
      // damaged part of a file.
      avcodec_send_packet(stream.codec, next);
      FreePacket(next);
      return StreamStep::kWorked;
    }
    if (demuxEnded) {
      // A decoder that still reports EAGAIN after flushing is ended here, so Step cannot keep
      // answering kWorked without end.
      if (stream.flushed) {
        stream.ended = true;
      } else {
        // A null packet flushes the decoder; it then gives up its last frames and reports the end
        // through the receive above.
        avcodec_send_packet(stream.codec, nullptr);
        stream.flushed = true;
      }
      return StreamStep::kWorked;
    }
    return StreamStep::kNeedsPacket;
  }

  // Reads into the reused `packet` and moves what it keeps into a fresh one for the queue. A
  // failed read, whether the end of the file or an error, ends demuxing for good.
  void ReadPacket() {
    if (!packet) packet = av_packet_alloc();
    if (!packet || av_read_frame(format, packet) < 0) {
      demuxEnded = true;
      return;
    }
    Stream* target = packet->stream_index == video.index   ? &video
                     : packet->stream_index == audio.index ? &audio
                                                           : nullptr;
    // Packets for other streams, for closed or ended streams, and empty packets are dropped.
    if (!target || !target->Active() || target->ended || packet->size <= 0) {
      av_packet_unref(packet);
      return;
    }
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      av_packet_unref(packet);
      return;
    }
    av_packet_move_ref(kept, packet);
    target->packets.push_back(kept);
    // When the total passes the limit, DropOldestPacket takes from the longer queue until it fits,
    // which may drop the packet just queued.
    queuedPacketBytes += static_cast<size_t>(kept->size);
    while (queuedPacketBytes > Decoder::kMaxQueuedPacketBytes) DropOldestPacket();
  }

  // After Close the codec is null, so the stream counts as inactive and Step answers kIdle for it.
  void GiveUp(Stream& stream) {
    for (AVPacket* queued : stream.packets) queuedPacketBytes -= static_cast<size_t>(queued->size);
    stream.Close();
  }

  void DropOldestPacket() {
    // Video is chosen on a tie. With both queues empty the total is reset to 0, which ends the
    // caller's loop.
    Stream& from = video.packets.size() >= audio.packets.size() ? video : audio;
    if (from.packets.empty()) {
      queuedPacketBytes = 0;
      return;
    }
    queuedPacketBytes -= static_cast<size_t>(from.packets.front()->size);
    FreePacket(from.packets.front());
    from.packets.pop_front();
  }

  // Converts the pending picture into a free buffer; false while none is free.
  bool HandOnPicture(FrameQueue& frames, uint64_t outputSize) {
    AVFrame* frame = video.frame;
    const int64_t time =
        StampToMilliseconds(frame->best_effort_timestamp, video.stream->time_base, origin, nextVideoTime);
    nextVideoTime = ClampMilliseconds(time + frameMilliseconds);
    // A picture without a size is consumed and never shown.
    if (frame->width <= 0 || frame->height <= 0) return true;
    // The high 32 bits hold the width and the low 32 the height; a zero or negative value falls
    // back to the picture's own size.
    int64_t width = static_cast<int32_t>(outputSize >> 32);
    int64_t height = static_cast<int32_t>(outputSize & 0xFFFFFFFFu);
    if (width <= 0 || height <= 0) {
      width = frame->width;
      height = frame->height;
    }
    if (width * height > Movie::kMaxShownPixels) {
      // Both sides are scaled by the square root of the allowed area over the asked area, so the
      // area fits and the proportion is kept.
      const double shrink =
          std::sqrt(static_cast<double>(Movie::kMaxShownPixels) / static_cast<double>(width * height));
      width = std::max<int64_t>(1, static_cast<int64_t>(width * shrink));
      height = std::max<int64_t>(1, static_cast<int64_t>(height * shrink));
    }
    std::unique_ptr<MovieFrame> buffer = frames.TakeFree();
    if (!buffer) {
      // Decoded again next time: the stamp is that of this picture.
      nextVideoTime = time;
      return false;
    }
    const AVPixelFormat source = static_cast<AVPixelFormat>(frame->format);
    // The cached context is reused while the sizes and formats are unchanged.
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, source, static_cast<int>(width),
                                  static_cast<int>(height), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    const size_t bytes = static_cast<size_t>(width * height * 4);
    bool converted = scaler != nullptr;
    if (converted) {
      try {
        buffer->pixels.resize(bytes);
      } catch (const std::bad_alloc&) {
        converted = false;
      }
    }
    // A picture that cannot be converted is dropped and its buffer is returned; true lets Work
    // release the frame.
    if (!converted) {
      frames.GiveBack(std::move(buffer));
      return true;
    }
    SetColourSpace(*frame);
    uint8_t* planes[4] = {buffer->pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(width * 4), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    // Every alpha byte is set to 0xFF, so the picture shows opaque whatever the source's alpha
    // holds.
    if (descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA))
      for (size_t at = 3; at < bytes; at += 4) buffer->pixels[at] = 0xFF;
    buffer->width = static_cast<int32_t>(width);
    buffer->height = static_cast<int32_t>(height);
    buffer->time = time;
    buffer->duration = frameMilliseconds;
    frames.PushReady(std::move(buffer));
    return true;
  }

  // The picture's own matrix and range (HD pictures use other coefficients than SD).
  void SetColourSpace(const AVFrame& frame) {
    const int space = frame.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    int* sourceTable = nullptr;
    int* targetTable = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // Pictures in RGB have no such details.
    if (sws_getColorspaceDetails(scaler, &sourceTable, &sourceRange, &targetTable, &targetRange, &brightness,
                                 &contrast, &saturation) < 0)
      return;
    // The range is full when the frame says so or the scaler already had a full source range.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(space), fullRange || sourceRange, targetTable,
                             targetRange, brightness, contrast, saturation);
  }

  // Converts the pending sound frame and writes what fits; false while some is left.
  bool HandOnSound(PcmRing& pcm, std::atomic<int64_t>& soundStart) {
    // Only the first call for a frame converts it; later calls go on writing the rest.
    if (!soundPending) {
      if (!Resample(*audio.frame)) return true;
      // A negative soundStart means no sound has begun; the first frame that converts to some
      // bytes sets it.
      if (soundStart.load(std::memory_order_relaxed) < 0 && !sound.empty()) {
        soundStart.store(
            StampToMilliseconds(audio.frame->best_effort_timestamp, audio.stream->time_base, origin, 0),
            std::memory_order_relaxed);
      }
      soundOffset = 0;
      soundPending = true;
    }
    // The ring may take only part; the remainder waits for the next call.
    soundOffset += pcm.Write(sound.data() + soundOffset, sound.size() - soundOffset);
    if (soundOffset < sound.size()) return false;
    soundPending = false;
    return true;
  }

  // The frame as 16-bit stereo at the output rate in `sound`; false to pass it over.
  bool Resample(AVFrame& frame) {
    // A frame without a rate, samples or channels is passed over.
    if (frame.sample_rate <= 0 || frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0) return false;
    AVChannelLayout layout{};
    // A frame with no channel order is given the default layout for its channel count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
      return false;
    if (!resampler || resamplerFormat != frame.format || resamplerRate != frame.sample_rate ||
        av_channel_layout_compare(&layout, &resamplerLayout) != 0) {
      swr_free(&resampler);
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(kAudioOutputRate),
                              &layout, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(resampler) < 0) {
        swr_free(&resampler);
        av_channel_layout_uninit(&layout);
        return false;
      }
      av_channel_layout_uninit(&resamplerLayout);
      av_channel_layout_copy(&resamplerLayout, &layout);
      resamplerFormat = frame.format;
      resamplerRate = frame.sample_rate;
    }
    av_channel_layout_uninit(&layout);
    // An upper bound on the output; more than kMaxSoundFrameSamples is taken as damage.
    const int most = swr_get_out_samples(resampler, frame.nb_samples);
    if (most <= 0 || most > kMaxSoundFrameSamples) return false;
    try {
      sound.resize(static_cast<size_t>(most) * kPcmFrameBytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    uint8_t* out = sound.data();
    const int made = swr_convert(resampler, &out, most, const_cast<const uint8_t**>(frame.extended_data),
                                 frame.nb_samples);
    if (made <= 0) return false;
    // swr_convert may make fewer samples than the bound, so the buffer is cut to what was made.
    sound.resize(static_cast<size_t>(made) * kPcmFrameBytes);
    return true;
  }
};

// Forwards the Decoder calls to the State it owns, which holds every FFmpeg object of the movie.
class FfmpegDecoder final : public Decoder {
 public:
  explicit FfmpegDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

  bool HasVideo() const override;
  bool HasAudio() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void GetAspectRatio(int32_t& x, int32_t& y) const override;
  Step Work(FrameQueue& frames, PcmRing& pcm, SharedState& shared) override;

 private:
  std::unique_ptr<State> state_;
};

Decoder* OpenFfmpegDecoder(const std::string& path, MovieError& error) {
  // A damaged file is a matter for the game's own reports, not lines of FFmpeg's on the
  // terminal.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto state = std::make_unique<State>();
  bool notFound = false;
  const bool failed = state->input.Open(path, notFound);
  // Chosen before the check, so each later failure return reports kNotAMovie; kNone is set only
  // just before the decoder is made.
  error = notFound ? MovieError::kNotFound : MovieError::kNotAMovie;
  if (failed) return nullptr;
  state->format = state->input.format();
  if (avformat_find_stream_info(state->format, nullptr) < 0) return nullptr;
  const bool video = state->OpenStream(state->video, AVMEDIA_TYPE_VIDEO);
  const bool audio = state->OpenStream(state->audio, AVMEDIA_TYPE_AUDIO);
  // A file with only one of the two streams still plays; the other stays inactive.
  if (!video && !audio) return nullptr;
  if (state->format->start_time != AV_NOPTS_VALUE)
    state->origin = ClampMilliseconds(av_rescale_q(state->format->start_time, AV_TIME_BASE_Q, kMilliseconds));
  if (video) state->SetUpPictureShape();
  error = MovieError::kNone;
  return new (std::nothrow) FfmpegDecoder(std::move(state));
}

bool FfmpegDecoder::HasVideo() const {
  return state_->video.Active();
}

bool FfmpegDecoder::HasAudio() const {
  return state_->audio.Active();
}

int32_t FfmpegDecoder::GetWidth() const {
  // Comes from the stream's parameters, not from decoded pictures, so a scaled output does not
  // change it.
  return HasVideo() ? state_->video.stream->codecpar->width : 0;
}

int32_t FfmpegDecoder::GetHeight() const {
  return HasVideo() ? state_->video.stream->codecpar->height : 0;
}

void FfmpegDecoder::GetAspectRatio(int32_t& x, int32_t& y) const {
  x = state_->aspectX;
  y = state_->aspectY;
}

// Does one unit of work per call and returns kWorked after any progress, so the caller calls
// again. Sound comes first, then the picture, then giving up on sound, then reading a packet;
// kEnded comes only when both streams are idle.
Decoder::Step FfmpegDecoder::Work(FrameQueue& frames, PcmRing& pcm, SharedState& shared) {
  State& state = *state_;
  // The sound first: the clock runs on it.
  StreamStep sound = StreamStep::kIdle;
  if (state.audio.pending) {
    sound = StreamStep::kBlocked;
    if (state.HandOnSound(pcm, shared.soundStart)) {
      state.audio.pending = false;
      av_frame_unref(state.audio.frame);
      return Step::kWorked;
    }
  } else {
    sound = state.Step(state.audio);
    if (sound == StreamStep::kWorked) return Step::kWorked;
  }
  // Only an idle sound stream, one closed or ended, is marked done.
  if (sound == StreamStep::kIdle) shared.soundDone.store(true, std::memory_order_release);
  StreamStep picture = StreamStep::kIdle;
  if (state.video.pending) {
    picture = StreamStep::kBlocked;
    if (state.HandOnPicture(frames, shared.outputSize.load(std::memory_order_relaxed))) {
      state.video.pending = false;
      av_frame_unref(state.video.frame);
      return Step::kWorked;
    }
  } else {
    picture = state.Step(state.video);
    if (picture == StreamStep::kWorked) return Step::kWorked;
  }
  // While the picture waits for a free buffer, no sound has started and more than
  // kSoundPatiencePackets video packets are queued, the sound stream is closed and marked done,
  // and the movie goes on with pictures only.
  if (picture == StreamStep::kBlocked && state.audio.Active() && !state.audio.ended &&
      shared.soundStart.load(std::memory_order_relaxed) < 0 &&
      state.video.packets.size() > kSoundPatiencePackets) {
    state.GiveUp(state.audio);
    shared.soundDone.store(true, std::memory_order_release);
    return Step::kWorked;
  }
  if (sound == StreamStep::kNeedsPacket || picture == StreamStep::kNeedsPacket) {
    // Reads one packet per call, even when both streams ask.
    state.ReadPacket();
    return Step::kWorked;
  }
  if (sound == StreamStep::kIdle && picture == StreamStep::kIdle) return Step::kEnded;
  return Step::kBlocked;
}

}  // namespace
}  // namespace velmora::platform::video

// The module's one export; everything else in it stays hidden, so that its copies of
// the platform's small helpers never stand in for the program's.
extern "C" __attribute__((visibility("default"))) velmora::platform::video::Decoder*
velmora_open_movie_decoder(const char* path, velmora::platform::MovieError* error) {
  // `error` is dereferenced without a check, and `path` is copied into a std::string.
  return velmora::platform::video::OpenFfmpegDecoder(path, *error);
}
