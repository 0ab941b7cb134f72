/*
 * Tests the codec operations of the var tag: URL encoding and decoding, base64, HMAC-SHA1 in
 * base64, and a file's CRC as text. Each result is written into r through a fresh VarRunner. An
 * operation that cannot produce a result still overwrites r with an empty string and logs nothing.
 */
#include "engine/tags/var/codecoperations.h"

#include <gtest/gtest.h>

#include "tests/engine/tags/var/var_test_runner.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

TEST(CodecOperations, StoreTheirTexts) {
  // url_encode writes space as %20 and escapes slash and high bytes in upper-case hex; url_decode
  // reads + as a space and accepts lower-case hex. A key of 19 characters, or no key at all, gives
  // an empty result.
  const struct {
    CScriptBlock::Params params;
    const char* expected;
  } cases[] = {
      {{{"system", "url_encode"}, {"source", "a b/c\x82\xA0"}}, "a%20b%2Fc%82%A0"},
      {{{"system", "url_decode"}, {"source", "a+b%2Fc%e3%81%82"}}, "a b/c\xE3\x81\x82"},
      {{{"system", "base64_encode"}, {"source", "a"}}, "YQ=="},
      {{{"system", "base64_encode"}, {"source", ""}}, ""},
      {{{"system", "hmac_sha1_base64"}, {"key", std::string(20, 'k')}, {"message", "msg"}},
       "IOKd6dZreAEAzMyA4jNnuyn0PCk="},
      {{{"system", "hmac_sha1_base64"}, {"key", std::string(19, 'k')}, {"message", "msg"}}, ""},
      {{{"system", "hmac_sha1_base64"}, {"message", "msg"}}, ""},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.variables.SetString("r", "before");
    CScriptBlock::Params params = c.params;
    params["name"] = "r";
    var.Run(params);
    EXPECT_EQ(var.variables.GetString("r"), c.expected) << c.params.at("system");
    EXPECT_TRUE(var.log.empty());
  }
}

TEST(FileCrc, WritesTheChecksumInTheAskedForm) {
  test::TempDir dir;
  dir.Write("data/check.txt", "123456789");
  dir.Write("empty.bin", "");
  dir.Write("zero.bin", std::string(4, '\0'));  // CRC 0x2144DF1C
  // File names are resolved against the current directory, written with backslashes as scripts
  // give them.
  test::ScopedCurrentDir here(dir.path());
  // zerox and caps are on whenever they are present and not 0, an empty value included. An empty
  // file gives 0 with no padding, and a missing file gives an empty string.
  const struct {
    const char* file;
    const char* zerox;  // null: absent
    const char* caps;
    const char* expected;
  } cases[] = {
      {"data\\check.txt", nullptr, nullptr, "cbf43926"},
      {"data\\check.txt", "", nullptr, "0xcbf43926"},
      {"data\\check.txt", nullptr, "1", "CBF43926"},
      {"data\\check.txt", "1", "", "0xCBF43926"},
      {"data\\check.txt", "0", "0", "cbf43926"},
      {"zero.bin", nullptr, nullptr, "2144df1c"},
      {"empty.bin", nullptr, nullptr, "0"},
      {"empty.bin", "", nullptr, "0x0"},
      {"missing.bin", "", "", ""},
  };
  for (const auto& c : cases) {
    test::VarRunner var;
    var.variables.SetString("r", "before");
    CScriptBlock::Params params = {{"name", "r"}, {"system", "file_crc"}, {"file", c.file}};
    if (c.zerox) params["zerox"] = c.zerox;
    if (c.caps) params["caps"] = c.caps;
    var.Run(params);
    EXPECT_EQ(var.variables.GetString("r"), c.expected) << c.file;
    // The result stays a string even when it holds only digits, as 0 does.
    EXPECT_TRUE(var.variables.Find("r")->IsString());
  }
}

}  // namespace
}  // namespace velmora
