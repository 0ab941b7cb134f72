/*
 * Checks CCompiledScript loading from the current directory and from a root.pfs pack archive,
 * filling blocks and labels, and adding .iet to the caller's name when only that file exists. It
 * also checks Compile, which passes embedded lua blocks to a host callback in source order and
 * collects messages. Each test runs in its own temporary directory, with file caches cleared
 * before and after.
 */
#include "engine/compiler/ccompiledscript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "classes/file/cpackfile.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// A flat-index ("pf0") archive holding `files`.
std::string FlatArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  // Layout: pf0, file count, then per file a 260-byte name field plus a 32-bit offset and size in
  // host byte order (268 bytes), then all file bytes. With two files the index is 7 + 2 * 268 =
  // 543 bytes, so the first offset is 543.
  auto u32 = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
  std::string index = "pf0" + u32(static_cast<uint32_t>(files.size()));
  uint32_t offset = static_cast<uint32_t>(index.size() + files.size() * 268);
  std::string data;
  for (const auto& [name, bytes] : files) {
    std::string field(260, '\0');
    std::memcpy(&field[0], name.data(), name.size());
    index += field + u32(offset) + u32(static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>(bytes.size());
    data += bytes;
  }
  return index + data;
}

class CCompiledScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearFileCaches(); }
  void TearDown() override { ClearFileCaches(); }

  test::TempDir dir_;
  test::ScopedCurrentDir inside_{dir_.path()};
};

TEST_F(CCompiledScriptTest, LoadsANameWithOrWithoutItsExtension) {
  dir_.Write("main.iet", "*start\n[stop]");
  dir_.Write("plain", "[wait]");
  CCompiledScript script;
  std::string name = "main";
  // Load returns false on success and rewrites name to the file it found.
  ASSERT_FALSE(script.Load(name, 2, nullptr));
  EXPECT_EQ(name, "main.iet");
  ASSERT_EQ(script.blocks.size(), 1u);
  EXPECT_EQ(script.blocks[0]->command, "stop");
  EXPECT_EQ(script.labels.at("start"), 0);

  name = "plain";
  ASSERT_FALSE(script.Load(name, 2, nullptr));
  EXPECT_EQ(name, "plain");
  EXPECT_EQ(script.blocks[0]->command, "wait");
  EXPECT_TRUE(script.labels.empty());

  name = "missing";
  EXPECT_TRUE(script.Load(name, 2, nullptr));
  EXPECT_EQ(name, "missing");
}

TEST_F(CCompiledScriptTest, RunsEmbeddedLuaOnceInOrderAndLogsFailures) {
  std::vector<std::string> chunks;
  // Fake host: records each chunk, fails only chunks containing boom by setting the error text,
  // and returns true on failure.
  auto runLua = [&](const std::string& chunk, std::string& error) {
    chunks.push_back(chunk);
    if (chunk.find("boom") == std::string::npos) return false;
    error = "[string \"boom\"]:1: boom";
    return true;
  };
  CCompiledScript script;
  // A UTF-8 script: the warning comes in the script's character set.
  script.Compile("main.iet", "[lua]a = 1[/lua]\n[/if]\n[lua]\nboom\n[/lua][lua]", 2, runLua);
  // Three chunks in source order, the last one empty because its lua tag is never closed.
  EXPECT_EQ(chunks, (std::vector<std::string>{"a = 1", "\nboom\n", ""}));
  ASSERT_EQ(script.blocks.size(), 3u);
  for (const auto& block : script.blocks) {
    EXPECT_EQ(block->command, "lua");
    EXPECT_EQ(block->params.at("script"), "");  // the block stays, its text is spent
  }
  // The Lua failure is listed before the unmatched /if, although its line comes later.
  EXPECT_EQ(script.messages, (std::vector<std::string>{"main.iet(3): [Lua] [string \"boom\"]:1: boom",
                                                       "main.iet(2): /if に対応する if が見つかりません。"}));
}

TEST_F(CCompiledScriptTest, WithoutALuaHostTheTextIsKept) {
  CCompiledScript script;
  // With no host, the Lua text stays in the block's script parameter and no message is added.
  script.Compile("main.iet", "[lua]a = 1[/lua]", 0, nullptr);
  ASSERT_EQ(script.blocks.size(), 1u);
  EXPECT_EQ(script.blocks[0]->params.at("script"), "a = 1");
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(CCompiledScriptTest, FindsScriptsAndTagIniInThePackArchive) {
  dir_.Write("root.pfs", FlatArchive({{"tag.ini", "[bg]\n0=file\n"}, {"scenario\\main.iet", "bg a.png\n"}}));
  CCompiledScript script;
  std::string name = "scenario/main";
  ASSERT_FALSE(script.Load(name, 0, nullptr));
  EXPECT_EQ(name, "scenario/main.iet");
  ASSERT_EQ(script.blocks.size(), 1u);
  EXPECT_EQ(script.blocks[0]->command, "bg");
  EXPECT_EQ(script.blocks[0]->params.at("file"), "a.png");
  EXPECT_TRUE(script.messages.empty());
}

}  // namespace
}  // namespace velmora
