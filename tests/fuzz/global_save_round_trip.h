// What the global save files' target checks of each input (saveg.dat, kind 'G', and
// system.dat, kind 'X'): a file that is refused leaves nothing read, a file that is read
// fills the store within its bounds, and comes back the same, its already-read record
// and the variables of its kind, after it is written again and read once more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "classes/serialize/cserializer.h"
#include "engine/cvelmoravariables.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/globaldata.h"
#include "tests/fuzz/fuzz_failure.h"

namespace velmora::fuzz {

// Writes the payload of a file of `kind` from what was read.
using GlobalDataWriter =
    std::function<std::string(char kind, const ReadBlockRecord& record, const CVelmoraVariables& variables)>;

// The engine's own writers.
inline std::string WriteGlobalData(char kind, const ReadBlockRecord& record,
                                   const CVelmoraVariables& variables) {
  CSerializer serializer;
  if (kind == 'G') {
    WriteGameData(serializer, record, variables);
  } else {
    WriteSystemData(serializer, variables);
  }
  const CBinaryStream::CMemoryInfo* data = serializer.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

// The first variable of those whose names begin with `prefix` whose text differs
// between the two stores (or that only one holds), "" when none.
inline std::string FirstDifferentVariable(const CVelmoraVariables& first, const CVelmoraVariables& second,
                                          const std::string& prefix) {
  std::map<std::string, std::string> before, after;
  first.GetAll(before);
  second.GetAll(after);
  const auto kept = [&prefix](const std::string& name) {
    return name.compare(0, prefix.size(), prefix) == 0;
  };
  for (const auto& [name, text] : before) {
    const auto again = after.find(name);
    if (kept(name) && (again == after.end() || again->second != text)) return name;
  }
  for (const auto& [name, text] : after)
    if (kept(name) && !before.count(name)) return name;
  return "";
}

inline Finding CheckGlobalSaveRoundTrip(const uint8_t* data, size_t size, const GlobalDataWriter& write) {
  CSaveFileHeader header;
  if (header.Parse(data, size)) return "";
  const uint8_t* payload = data + CSaveFileHeader::kSize;
  const uint32_t payloadSize = static_cast<uint32_t>(size - CSaveFileHeader::kSize);

  ReadBlockRecord record;
  CVelmoraVariables variables;
  if (ReadGlobalData(header.kind, payload, payloadSize, record, variables)) {
    if (!record.empty())
      return Found("a refused file left a record read", std::to_string(record.GetSets().size()) + " scripts");
    if (!variables.GetTable().empty())
      return Found("a refused file left variables read",
                   FirstDifferentVariable(variables, CVelmoraVariables(), ""));
    return "";
  }
  if (header.kind != 'G' && header.kind != 'X') return "";
  if (!variables.GetSize().WithinBounds())
    return Found("a file read passes the store's bounds", std::to_string(variables.GetTable().size()));

  const std::string again = write(header.kind, record, variables);
  ReadBlockRecord secondRecord;
  CVelmoraVariables secondVariables;
  if (ReadGlobalData(header.kind, reinterpret_cast<const uint8_t*>(again.data()),
                     static_cast<uint32_t>(again.size()), secondRecord, secondVariables))
    return Found("a file written again is refused", std::to_string(again.size()) + " bytes");
  if (secondRecord != record)
    return Found("the record read differs after writing and reading again", std::string(1, header.kind));
  // The writer keeps the variables of the file's kind ("g." in saveg.dat, "s." in
  // system.dat) and no others.
  const std::string variable =
      FirstDifferentVariable(variables, secondVariables, header.kind == 'G' ? "g." : "s.");
  if (!variable.empty()) return Found("a variable read differs after writing and reading again", variable);
  return "";
}

}  // namespace velmora::fuzz
