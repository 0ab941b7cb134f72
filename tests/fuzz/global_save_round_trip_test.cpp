// The global save files' check fires, naming its property, when what was read does
// not come back after it is written again: the engine's writers are replaced by
// writers with a fault, the engine's own pass.
#include "tests/fuzz/global_save_round_trip.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora::fuzz {
namespace {

// A file of `kind` with a record (for saveg.dat) and one variable of the kind's own.
std::string GlobalFile(char kind) {
  ReadBlockRecord record{{"main.iet", {1, 2, 3}}};
  CVelmoraVariables variables;
  variables.SetString(kind == 'G' ? "g.name" : "s.name", "value");
  std::string file;
  CSaveFileHeader(kind).AppendTo(file);
  return file + WriteGlobalData(kind, record, variables);
}

Finding Check(const std::string& file, const GlobalDataWriter& write) {
  return CheckGlobalSaveRoundTrip(reinterpret_cast<const uint8_t*>(file.data()), file.size(), write);
}

// The engine's writer, after `change` on a copy of what was read.
GlobalDataWriter Changing(const std::function<void(ReadBlockRecord&, CVelmoraVariables&)>& change) {
  return [change](char kind, const ReadBlockRecord& record, const CVelmoraVariables& variables) {
    ReadBlockRecord changedRecord = record;
    CVelmoraVariables changed;
    std::map<std::string, std::string> all;
    variables.GetAll(all);
    for (const auto& [name, text] : all) changed.SetString(name, text);
    change(changedRecord, changed);
    return WriteGlobalData(kind, changedRecord, changed);
  };
}

struct FaultyWriter {
  const char* name;
  char kind;
  GlobalDataWriter write;
  std::string finding;
};

TEST(GlobalSaveRoundTripTest, TheEnginesWritersPass) {
  EXPECT_EQ(Check(GlobalFile('G'), WriteGlobalData), "");
  EXPECT_EQ(Check(GlobalFile('X'), WriteGlobalData), "");
}

TEST(GlobalSaveRoundTripTest, EachFaultyWriterIsCaught) {
  const FaultyWriter writers[] = {
      {"changes a variable of saveg.dat", 'G',
       Changing([](ReadBlockRecord&, CVelmoraVariables& v) { v.SetString("g.name", "other"); }),
       "a variable read differs after writing and reading again: g.name"},
      {"changes a variable of system.dat", 'X',
       Changing([](ReadBlockRecord&, CVelmoraVariables& v) { v.SetString("s.name", "other"); }),
       "a variable read differs after writing and reading again: s.name"},
      {"drops a variable", 'G', Changing([](ReadBlockRecord&, CVelmoraVariables& v) { v.Erase("g.name"); }),
       "a variable read differs after writing and reading again: g.name"},
      {"adds a variable", 'X',
       Changing([](ReadBlockRecord&, CVelmoraVariables& v) { v.SetString("s.more", "1"); }),
       "a variable read differs after writing and reading again: s.more"},
      {"changes the record", 'G',
       Changing([](ReadBlockRecord& r, CVelmoraVariables&) { r["main.iet"].insert(9); }),
       "the record read differs after writing and reading again: G"},
      {"writes what cannot be read", 'G',
       [](char, const ReadBlockRecord&, const CVelmoraVariables&) {
         return std::string("\x01\x00\x00\x00\xFF", 5);
       },
       "a file written again is refused: 5 bytes"},
  };
  for (const FaultyWriter& writer : writers) {
    SCOPED_TRACE(writer.name);
    EXPECT_EQ(Check(GlobalFile(writer.kind), writer.write), writer.finding);
  }
}

}  // namespace
}  // namespace velmora::fuzz
