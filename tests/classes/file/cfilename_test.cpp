/*
 * Tests how CFileName splits a backslash path into directory, file name, base name and extension,
 * using the last backslash and the last dot of the file name.
 */
#include "classes/file/cfilename.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(CFileName, SplitsPathsIntoTheirParts) {
  struct Case {
    const char* path;
    const char* directory;
    const char* directoryWithSeparator;
    const char* fileName;
    const char* baseName;
    const char* extension;
    const char* withoutExtension;
  };
  // A dot in the directory, as in v1.2, is no extension; a leading dot leaves the base empty; a
  // trailing backslash leaves no file name; and a lone leading backslash gives an empty directory
  // and is dropped from the path without extension.
  const Case cases[] = {
      {"data\\bg\\sky.png", "data\\bg", "data\\bg\\", "sky.png", "sky", "png", "data\\bg\\sky"},
      {"sky.png", "", "", "sky.png", "sky", "png", "sky"},
      {"data\\bg\\", "data\\bg", "data\\bg\\", "", "", "", "data\\bg\\"},
      {"\\root.pfs", "", "", "root.pfs", "root", "pfs", "root"},
      {"a.tar.gz", "", "", "a.tar.gz", "a.tar", "gz", "a.tar"},
      {".hidden", "", "", ".hidden", "", "hidden", ""},
      {"v1.2\\readme", "v1.2", "v1.2\\", "readme", "readme", "", "v1.2\\readme"},
      {"", "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    CFileName name(c.path);
    EXPECT_EQ(name.GetPath(), c.path);
    EXPECT_EQ(name.GetDirectory(), c.directory) << c.path;
    EXPECT_EQ(name.GetDirectoryWithSeparator(), c.directoryWithSeparator) << c.path;
    EXPECT_EQ(name.GetFileName(), c.fileName) << c.path;
    EXPECT_EQ(name.GetBaseName(), c.baseName) << c.path;
    EXPECT_EQ(name.GetExtension(), c.extension) << c.path;
    EXPECT_EQ(name.GetPathWithoutExtension(), c.withoutExtension) << c.path;
  }
}

TEST(CFileName, SplitsAtATrailingByteThatEqualsTheSeparator) {
  // Bytewise, as its callers expect: 0x83 0x5C splits after 0x83.
  CFileName name(
      "\x83\x5C"
      "a.txt");
  // The directory keeps only the byte before the backslash.
  EXPECT_EQ(name.GetDirectory(), "\x83");
  EXPECT_EQ(name.GetFileName(), "a.txt");
}

}  // namespace
}  // namespace velmora
