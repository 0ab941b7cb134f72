#include "classes/socket/curl.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(CUrl, SplitsSchemeHostPortPathAndQuery) {
  struct Case {
    std::string url, scheme, host, query, target;
    uint16_t port;
  };
  const Case cases[] = {
      {"http://example.com:8080/p?q=1", "http://", "example.com", "?q=1", "/p?q=1", 8080},
      {"http://example.com/a/b.html", "http://", "example.com", "", "/a/b.html", 0},
      {"example.com/a", "", "example.com", "", "/a", 0},
      {"http://127.0.0.1:81/", "http://", "127.0.0.1", "", "/", 81},
      // No "/" after the host: no host, and the path is the whole text.
      {"http://example.com", "", "", "", "http://example.com", 0},
      {"example.com?x=/", "", "example.com?x=", "", "/", 0},
      // A location without a host.
      {"/elsewhere?a=b", "", "", "?a=b", "/elsewhere?a=b", 0},
      {"http:///p", "http://", "", "", "/p", 0},
      {"http://h:/p", "http://", "h", "", "/p", 0},
      {"http://h:x1/p", "http://", "h", "", "/p", 0},
      {"http://h/p?q=/../x", "http://", "h", "?q=/../x", "/p?q=/../x", 0},
      {"", "", "", "", "", 0},
  };
  for (const Case& c : cases) {
    const CUrl url(c.url);
    EXPECT_EQ(url.GetScheme(), c.scheme) << c.url;
    EXPECT_EQ(url.GetHost(), c.host) << c.url;
    EXPECT_EQ(url.GetPort(), c.port) << c.url;
    EXPECT_EQ(url.GetQuery(), c.query) << c.url;
    EXPECT_EQ(url.GetPathAndQuery(), c.target) << c.url;
  }
  EXPECT_EQ(CUrl("http://h/p?q=1").GetQuery(true), "q=1");
  EXPECT_EQ(CUrl("http://h/p").GetQuery(true), "");
  EXPECT_EQ(CUrl("http://h/dir/file.txt").GetFileName(), "file.txt");
}

TEST(CUrl, NormalisesDotSegmentsWithoutLeavingTheRoot) {
  struct Case {
    const char* path;
    const char* normalised;
  };
  const Case cases[] = {
      {"/a/b/../c/", "/a/c/"},
      {"/a/./b", "/a/b"},
      {"//x", "//x"},
      {"/..", ""},
      {"/", "/"},
      {"/a/..", ""},
      {"/a/b/..", "/a"},
      {"/../../a", "a"},
      {"/a/.", "/a"},
      {"/a/./", "/a/"},
      {"/a//b/", "/a//b/"},
      {"/...", "/..."},
      // ".." above the root takes the root's empty part away; the HTTP client puts
      // the "/" back in front of a target.
      {"/a/b/../../../c", "c"},
      // A trailing byte 0x2F... never occurs in Shift_JIS; 0x5C ("\") trails do, and
      // a double-byte character is kept whole even when its second byte is a dot.
      {"/\x83\x5C/\x82\x2E/..", "/\x83\x5C"},
  };
  for (const Case& c : cases) EXPECT_EQ(CUrl::NormalizePath(c.path), c.normalised) << c.path;
  EXPECT_EQ(CUrl("http://h/a/b/../c/?x").GetPathAndQuery(), "/a/c/?x");
}

}  // namespace
}  // namespace velmora
