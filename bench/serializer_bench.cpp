// Writing and reading tagged-field archives, each beside a memcpy of the archive's
// bytes measured in the same run, so that the ratio shows what the encoding costs. Two
// shapes: many small objects (script blocks with their parameter maps, as in a save
// file) and one large container of integers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "classes/serialize/cserializer.h"

namespace {

using velmora::CSerializer;
using velmora::ISerializable;

// Save and Load give each field the same tag (2, 3, 4), so a read finds each value under the tag
// it was written with.
struct Block : ISerializable {
  int32_t line = 0;
  std::string command;
  std::map<std::string, std::string> parameters;

  void Save(CSerializer& into) const override {
    into.Write(line, 2);
    into.Write(command, 3);
    into.Write(parameters, 4);
  }
  void Load(CSerializer& from) override {
    from.Read(line, 2);
    from.Read(command, 3);
    from.Read(parameters, 4);
  }
};

// Records and Bulk keep their one container under tag 1; their Write and Read are the calls that
// ArchiveOf, BM_Write and BM_Read make on any Data type.
struct Records {
  std::vector<Block> blocks;
  void Write(CSerializer& into) const { into.Write(blocks, 1); }
  void Read(CSerializer& from) { from.Read(blocks, 1); }
};

struct Bulk {
  std::vector<int32_t> values;
  void Write(CSerializer& into) const { into.Write(values, 1); }
  void Read(CSerializer& from) { from.Read(values, 1); }
};

// 4000 blocks, about 300 KB.
const Records& SampleRecords() {
  // The static lambda builds the sample once, on the first call, and every benchmark shares it.
  // Blocks 0, 3, 6 and so on get "trans", the rest "lyc", and the file names repeat every 50
  // blocks.
  static const Records records = [] {
    Records r;
    for (int i = 0; i < 4000; ++i) {
      Block block;
      block.line = i;
      block.command = i % 3 ? "lyc" : "trans";
      block.parameters = {{"id", std::to_string(i)},
                          {"file", "bg\\room" + std::to_string(i % 50) + ".png"},
                          {"x", "120"},
                          {"y", "-40"}};
      r.blocks.push_back(block);
    }
    return r;
  }();
  return records;
}

// 4 MB of integers.
const Bulk& SampleBulk() {
  static const Bulk bulk = [] {
    Bulk b;
    // The product wraps in 32 bits before the cast, so the values spread over the whole int32
    // range (i = 1 gives 7919), and large i give negative values.
    for (uint32_t i = 0; i < 1024 * 1024; ++i) b.values.push_back(static_cast<int32_t>(i * 7919u));
    return b;
  }();
  return bulk;
}

template <typename Data>
std::vector<uint8_t> ArchiveOf(const Data& data) {
  // The archive is written once, and its bytes are copied into a vector that outlives the writer.
  // Both benchmarks use that vector as their memcpy source and byte count.
  CSerializer writer;
  data.Write(writer);
  const auto* archive = writer.GetData();
  return std::vector<uint8_t>(archive->data, archive->data + archive->size);
}

// A memcpy of the archive's bytes.
velmora::bench::Work CopyOf(const std::vector<uint8_t>& archive) {
  // Shared pointers let the returned work keep both buffers alive after CopyOf returns. The
  // destination is sized here, so the timed copy allocates nothing.
  auto from = std::make_shared<std::vector<uint8_t>>(archive);
  auto to = std::make_shared<std::vector<uint8_t>>(archive.size());
  return [from, to] {
    std::memcpy(to->data(), from->data(), from->size());
    benchmark::ClobberMemory();
  };
}

template <typename Data>
void BM_Write(benchmark::State& state, const Data& (*sample)()) {
  const Data& data = sample();
  const std::vector<uint8_t> archive = ArchiveOf(data);
  velmora::bench::RunBeside(
      state,
      [&] {
        // A fresh writer on each run puts its own setup into the measured cost, as a save does.
        CSerializer writer;
        data.Write(writer);
        benchmark::DoNotOptimize(writer.GetData()->data);
      },
      CopyOf(archive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.size()));
}

template <typename Data>
void BM_Read(benchmark::State& state, const Data& (*sample)()) {
  const std::vector<uint8_t> archive = ArchiveOf(sample());
  velmora::bench::RunBeside(
      state,
      [&] {
        // Each run reads into a new Data object, so the containers are filled from empty rather
        // than appended to.
        Data data;
        CSerializer reader;
        reader.SetData(archive.data(), static_cast<uint32_t>(archive.size()));
        data.Read(reader);
        benchmark::DoNotOptimize(data);
      },
      CopyOf(archive));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.size()));
}

BENCHMARK_CAPTURE(BM_Write, records, &SampleRecords);
BENCHMARK_CAPTURE(BM_Read, records, &SampleRecords);
BENCHMARK_CAPTURE(BM_Write, bulk, &SampleBulk);
BENCHMARK_CAPTURE(BM_Read, bulk, &SampleBulk);

}  // namespace
