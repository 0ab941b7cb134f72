// Reads saveg.dat and system.dat files from arbitrary bytes: the header, the strict
// check of the archive and the read into the already-read record and the variables.
// A file that is read must come back the same after it is written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/globaldata.h"

namespace velmora {
namespace {

std::string Rewrite(char kind, const ReadBlockRecord& record, const CVelmoraVariables& variables) {
  CSerializer serializer;
  if (kind == 'G') {
    WriteGameData(serializer, record, variables);
  } else {
    WriteSystemData(serializer, variables);
  }
  const CBinaryStream::CMemoryInfo* data = serializer.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  CSaveFileHeader header;
  if (header.Parse(data, size)) return 0;
  const uint8_t* payload = data + CSaveFileHeader::kSize;
  const uint32_t payloadSize = static_cast<uint32_t>(size - CSaveFileHeader::kSize);

  ReadBlockRecord record;
  CVelmoraVariables variables;
  if (ReadGlobalData(header.kind, payload, payloadSize, record, variables)) {
    // Refused: nothing may have been read.
    if (!record.empty()) std::abort();
    return 0;
  }
  if (header.kind != 'G' && header.kind != 'X') return 0;

  const std::string again = Rewrite(header.kind, record, variables);
  ReadBlockRecord secondRecord;
  CVelmoraVariables secondVariables;
  if (ReadGlobalData(header.kind, reinterpret_cast<const uint8_t*>(again.data()),
                     static_cast<uint32_t>(again.size()), secondRecord, secondVariables))
    std::abort();
  if (secondRecord != record) std::abort();
  return 0;
}
