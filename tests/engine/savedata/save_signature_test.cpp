// The readers of sounds, pictures and movies refuse a file by the save files' signature,
// which the platform keeps for them: it must stay the one every save begins with.
#include <gtest/gtest.h>

#include <string>

#include "engine/savedata/csavefileheader.h"
#include "platform/file/native_file.h"

namespace velmora {
namespace {

TEST(SaveSignatureTest, EverySaveBeginsWithTheSignatureThatOtherReadersRefuse) {
  for (char kind : {'S', 'G', 'X'}) {
    std::string header;
    CSaveFileHeader(kind).AppendTo(header);
    EXPECT_TRUE(platform::BeginsAsASave(header)) << kind;
    EXPECT_FALSE(platform::BeginsAsASave(header.substr(1))) << kind;
  }
}

}  // namespace
}  // namespace velmora
