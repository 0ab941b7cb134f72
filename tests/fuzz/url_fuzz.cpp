// Any bytes as a URL: the splitter and the path normalisation must stay inside the
// text, and the parts must come from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classes/socket/curl.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  velmora::fuzz::MarkReached();
  const velmora::CUrl url(text);
  if (text.find(url.GetHost()) == std::string::npos)
    velmora::fuzz::FailInput("url_fuzz", "the host is not a piece of the text: " + url.GetHost());
  if (text.find(url.GetQuery()) == std::string::npos)
    velmora::fuzz::FailInput("url_fuzz", "the query is not a piece of the text: " + url.GetQuery());
  url.GetPort();
  url.GetQuery(true);
  url.GetFileName();
  if (url.GetPathAndQuery().size() > text.size() + 1)
    velmora::fuzz::FailInput("url_fuzz",
                             "the path and query are longer than the text: " + url.GetPathAndQuery());
  return 0;
}
