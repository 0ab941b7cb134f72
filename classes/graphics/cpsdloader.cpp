#include "classes/graphics/cpsdloader.h"

#include <algorithm>
#include <cstdlib>

#include "classes/graphics/decodestop.h"
#include "classes/graphics/filebytes.h"
#include "classes/graphics/psdreader.h"

namespace velmora {
namespace {

constexpr uint16_t kRaw = 0;
constexpr uint16_t kPackBits = 1;

struct Header {
  uint16_t channels = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Signature, depth 8 and RGB; then passes over the colour-mode data and the image
// resources. True on failure.
bool ReadHeader(CPsdReader& in, Header& header) {
  if (!in.Tag("8BPS")) return true;
  in.Skip(2 + 6);  // version, reserved
  header.channels = in.U16();
  const uint32_t height = in.U32();
  const uint32_t width = in.U32();
  const uint16_t depth = in.U16();
  const uint16_t mode = in.U16();
  if (!in.Ok() || depth != 8 || mode != 3 || width > INT32_MAX || height > INT32_MAX) return true;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  in.Skip(in.U32());  // colour-mode data
  in.Skip(in.U32());  // image resources
  return !in.Ok();
}

// The byte of a 32-bit pixel that a channel id fills; -1 for ids without one.
int ChannelByte(int32_t id) {
  switch (id) {
    case -1:
      return 3;
    case 0:
      return 2;
    case 1:
      return 1;
    case 2:
      return 0;
    default:
      return -1;
  }
}

// One channel's pixels, checked to be all there: raw bytes, or PackBits rows with
// their byte counts.
struct ChannelData {
  uint16_t compression = kRaw;
  CPsdReader counts;  // PackBits: a 16-bit byte count per row
  CPsdReader rows;
};

// Two bytes of PackBits give at most 128 values: counts too small for their row's
// width belong to a damaged file, which must not make a large picture out of a few
// bytes.
bool RowsCanFill(CPsdReader counts, int32_t height, int32_t width, uint64_t& total) {
  total = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t count = counts.U16();
    if (uint64_t(count / 2) * 128 < uint64_t(width)) return false;
    total += count;
  }
  return counts.Ok();
}

// Takes a plane of width x height values from `in`. True when it is not all there.
bool TakePlane(CPsdReader& in, uint16_t compression, int32_t width, int32_t height, ChannelData& plane) {
  plane.compression = compression;
  if (compression == kRaw) {
    plane.rows = in.Take(uint64_t(width) * uint64_t(height));
    return !plane.rows.Ok();
  }
  plane.counts = in.Take(uint64_t(height) * 2);
  uint64_t total = 0;
  if (!RowsCanFill(plane.counts, height, width, total)) return true;
  plane.rows = in.Take(total);
  return !plane.rows.Ok();
}

// The passes below over every row of a surface answer true when they were abandoned
// for the stop.
bool Stopped(DecodeStop& stop, const ISurface& surface) {
  return stop.Row(static_cast<uint64_t>(surface.GetWidth()) * 4);
}

// Writes a checked plane into one byte of every pixel of a 32-bit surface. Rows that
// decode short are completed with 0.
bool StorePlane(ChannelData plane, ISurface& surface, int byte, DecodeStop& stop) {
  const int32_t width = surface.GetWidth();
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    if (Stopped(stop, surface)) return true;
    uint8_t* out = surface.GetRow(y) + byte;
    if (plane.compression == kRaw) {
      const uint8_t* in = plane.rows.Here();
      for (int32_t x = 0; x < width; ++x) out[x * 4] = in[x];
      plane.rows.Skip(static_cast<uint32_t>(width));
      continue;
    }
    const uint16_t count = plane.counts.U16();
    size_t written = UnpackBitsRow(plane.rows.Here(), count, out, 4, static_cast<size_t>(width));
    plane.rows.Skip(count);
    for (; written < static_cast<size_t>(width); ++written) out[written * 4] = 0;
  }
  return false;
}

bool FillByte(ISurface& surface, int byte, uint8_t value, DecodeStop& stop) {
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    if (Stopped(stop, surface)) return true;
    uint8_t* row = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x) row[x * 4 + byte] = value;
  }
  return false;
}

// Photoshop composes semi-transparent pixels on white; un-matting takes the colour
// back off it. A picture whose alpha is zero everywhere carries no alpha at all and
// becomes opaque.
bool FinishAlpha(ISurface& surface, bool unmatte, DecodeStop& stop) {
  bool anyAlpha = false;
  for (int32_t y = 0; y < surface.GetHeight(); ++y) {
    if (Stopped(stop, surface)) return true;
    uint8_t* pixel = surface.GetRow(y);
    for (int32_t x = 0; x < surface.GetWidth(); ++x, pixel += 4) {
      const int alpha = pixel[3];
      if (alpha == 0) continue;
      anyAlpha = true;
      if (!unmatte || alpha == 255) continue;
      for (int c = 0; c < 3; ++c) {
        const int value = (pixel[c] - 255) * 256 / alpha + 255;
        pixel[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return !anyAlpha && FillByte(surface, 3, 255, stop);
}

// A layer record with its channels' data located and checked.
struct LayerRecord {
  int32_t left = 0, top = 0, width = 0, height = 0;
  struct Channel {
    int16_t id = 0;
    uint32_t length = 0;
    ChannelData data;
  };
  std::vector<Channel> channels;
  // Whether the layer gets pixels: set by WeighLayers.
  bool stored = false;
  int32_t blendMode = 0;
  uint8_t opacity = 255;
  std::string name;
};

int32_t BlendModeOf(CPsdReader& in) {
  const uint8_t* key = in.Here();
  if (in.Left() < 4) return 0;
  int32_t mode = 0;
  if (std::equal(key, key + 4, "mul ")) mode = 2;
  if (std::equal(key, key + 4, "scrn")) mode = 4;
  in.Skip(4);
  return mode;
}

// One layer record. True on failure.
bool ReadRecord(CPsdReader& in, LayerRecord& record) {
  const int64_t top = in.I32(), left = in.I32(), bottom = in.I32(), right = in.I32();
  const int64_t width = right - left, height = bottom - top;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return true;
  record.left = static_cast<int32_t>(left);
  record.top = static_cast<int32_t>(top);
  record.width = static_cast<int32_t>(width);
  record.height = static_cast<int32_t>(height);
  const uint16_t channelCount = in.U16();
  if (uint64_t(channelCount) * 6 > in.Left()) return true;
  record.channels.resize(channelCount);
  for (LayerRecord::Channel& channel : record.channels) {
    channel.id = in.I16();
    channel.length = in.U32();
    if (channel.id == -2) return true;  // user masks are not read
  }
  in.Skip(4);  // blend signature
  record.blendMode = BlendModeOf(in);
  record.opacity = in.U8();
  in.Skip(3);  // clipping, flags, filler
  // The rest of the record lies within its extra data: the layer mask, the blending
  // ranges, the name, then additional information that is not read.
  CPsdReader extra = in.Take(in.U32());
  extra.Skip(extra.U32());  // layer mask data
  extra.Skip(extra.U32());  // blending ranges
  const uint8_t nameLength = extra.U8();
  const uint8_t* name = extra.Here();
  extra.Skip(nameLength);
  if (!extra.Ok()) return true;
  record.name.assign(reinterpret_cast<const char*>(name), nameLength);
  return !in.Ok();
}

// The channel data of every record, in record order; each channel's block has the
// length its record gave. True on failure.
bool LocateChannels(CPsdReader& in, std::vector<LayerRecord>& records) {
  for (LayerRecord& record : records) {
    for (LayerRecord::Channel& channel : record.channels) {
      CPsdReader block = in.Take(channel.length);
      const uint16_t compression = block.U16();
      if (!block.Ok() || (compression != kRaw && compression != kPackBits)) return true;
      const bool stored = record.width > 0 && record.height > 0;
      if (stored && TakePlane(block, compression, record.width, record.height, channel.data)) return true;
    }
  }
  return false;
}

// Decides which layers get pixels and weighs them before anything is allocated, as
// the merged image is weighed: a layer's pixels come from channel planes that are all
// there, so a layer without a plane of colour or alpha has nothing to show and stays
// empty however large its rectangle, and all the layers of one file together take no
// more than one picture may. True when they would take more.
bool WeighLayers(std::vector<LayerRecord>& records) {
  int64_t total = 0;
  for (LayerRecord& record : records) {
    const bool hasPixels = std::any_of(record.channels.begin(), record.channels.end(),
                                       [](const LayerRecord::Channel& c) { return ChannelByte(c.id) >= 0; });
    record.stored = record.width > 0 && record.height > 0 && hasPixels;
    if (!record.stored) continue;
    constexpr int32_t kBytesPerPixel = 4;
    if (!FitsSurface(record.width, record.height, kBytesPerPixel)) return true;
    total += int64_t{kBytesPerPixel} * record.width * record.height;
    if (total > ISurface::MAX_BYTES) return true;
  }
  return false;
}

// The layer's planes into its locked surface. True when the decode was stopped.
bool StoreLayer(const LayerRecord& record, ISurface& surface, bool unmatte, DecodeStop& stop) {
  bool written[4] = {false, false, false, false};
  for (const LayerRecord::Channel& channel : record.channels) {
    const int byte = ChannelByte(channel.id);
    if (byte < 0) continue;
    if (StorePlane(channel.data, surface, byte, stop)) return true;
    written[byte] = true;
  }
  for (int byte = 0; byte < 3; ++byte)
    if (!written[byte] && FillByte(surface, byte, 0, stop)) return true;
  if (written[3] && surface.GetPixelBits() == ISurface::PIXEL_A8R8G8B8)
    return FinishAlpha(surface, unmatte, stop);
  return FillByte(surface, 3, 255, stop);
}

bool DecodeLayer(const LayerRecord& record, ISurface& surface, bool unmatte, DecodeStop& stop) {
  if (!record.stored) return false;
  surface.Lock();
  const bool failed = !surface.GetRow(0) || StoreLayer(record, surface, unmatte, stop);
  surface.Unlock();
  return failed;
}

// The merged image's planes, in the channel order of the file, into its locked surface.
// True when the decode was stopped.
bool StoreMerged(ChannelData (&planes)[4], uint16_t channels, ISurface& surface, bool unmatte,
                 DecodeStop& stop) {
  static const int kByteOfChannel[4] = {2, 1, 0, 3};
  for (uint16_t c = 0; c < channels; ++c)
    if (StorePlane(planes[c], surface, kByteOfChannel[c], stop)) return true;
  return channels == 4 ? FinishAlpha(surface, unmatte, stop) : FillByte(surface, 3, 255, stop);
}

}  // namespace

void CPsdLoader::GetExtensions(std::vector<std::string>& extensions) const {
  extensions = {"psd", "PSD"};
}

bool CPsdLoader::Load(ISurface* surface, CFile* file) {
  std::vector<uint8_t> bytes;
  if (!surface || ReadRestOfFile(file, bytes)) return true;
  CPsdReader in(bytes.data(), bytes.size());
  Header header;
  if (ReadHeader(in, header) || (header.channels != 3 && header.channels != 4)) return true;
  if (header.width == 0 || header.height == 0) return true;
  in.Skip(in.U32());  // layer and mask information
  const uint16_t compression = in.U16();
  if (!in.Ok() || (compression != kRaw && compression != kPackBits)) return true;

  // Locate every plane before anything is allocated: PackBits keeps all row counts
  // first, then the rows of channel after channel.
  ChannelData planes[4];
  CPsdReader counts;
  if (compression == kPackBits) counts = in.Take(uint64_t(header.channels) * header.height * 2);
  for (uint16_t c = 0; c < header.channels; ++c) {
    if (compression == kRaw) {
      if (TakePlane(in, kRaw, header.width, header.height, planes[c])) return true;
      continue;
    }
    CPsdReader rowCounts = counts.Take(uint64_t(header.height) * 2);
    ChannelData& plane = planes[c];
    plane.compression = kPackBits;
    plane.counts = rowCounts;
    uint64_t total = 0;
    if (!RowsCanFill(rowCounts, header.height, header.width, total)) return true;
    plane.rows = in.Take(total);
    if (!plane.rows.Ok()) return true;
  }

  const bool withAlpha = header.channels == 4;
  if (surface->Init(header.width, header.height,
                    withAlpha ? ISurface::PIXEL_A8R8G8B8 : ISurface::PIXEL_X8R8G8B8, 0))
    return true;
  surface->Lock();
  DecodeStop stop(&stopRequested_);
  const bool failed = !surface->GetRow(0) || StoreMerged(planes, header.channels, *surface, unmatte_, stop);
  surface->Unlock();
  return failed;
}

bool CPsdLoader::LoadLayers(LayerList& layers, int32_t& width, int32_t& height, CFile* file,
                            ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory) {
  layers.clear();
  std::vector<uint8_t> bytes;
  if (!layerFactory || !surfaceFactory || ReadRestOfFile(file, bytes)) return true;
  CPsdReader in(bytes.data(), bytes.size());
  Header header;
  if (ReadHeader(in, header)) return true;
  width = header.width;
  height = header.height;

  // An empty section, or one without layer information, holds no layers.
  CPsdReader section = in.Take(in.U32());
  if (!section.Ok()) return true;
  if (section.Left() == 0) return false;
  CPsdReader info = section.Take(section.U32());
  if (!info.Ok()) return true;
  if (info.Left() == 0) return false;
  const int count = std::abs(static_cast<int>(info.I16()));

  std::vector<LayerRecord> records;
  for (int i = 0; i < count; ++i) {
    LayerRecord record;
    if (ReadRecord(info, record)) return true;
    records.push_back(std::move(record));
  }
  if (LocateChannels(info, records) || WeighLayers(records)) return true;

  DecodeStop stop(&stopRequested_);
  for (const LayerRecord& record : records) {
    std::shared_ptr<ILayer> layer = layerFactory->Create();
    std::shared_ptr<ISurface> surface = surfaceFactory->Create();
    if (!layer || !surface) {
      layers.clear();
      return true;
    }
    layer->SetSurface(surface);
    layer->SetX(record.left);
    layer->SetY(record.top);
    if (record.stored) {
      const bool opaque = record.channels.size() == 3;
      if (surface->Init(record.width, record.height,
                        opaque ? ISurface::PIXEL_X8R8G8B8 : ISurface::PIXEL_A8R8G8B8, 0) ||
          DecodeLayer(record, *surface, unmatte_, stop)) {
        layers.clear();
        return true;
      }
    }
    layer->SetBlendMode(record.blendMode);
    layer->SetAlpha(record.opacity);
    layers.emplace_back(record.name, layer);
  }
  return false;
}

}  // namespace velmora
