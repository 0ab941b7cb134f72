// A URL split into scheme, host, port, path and query, for the HTTP client.
//
// The path is a CFileName with "/" between its parts and normalised: "." parts are
// dropped and ".." removes the part before it (never going above the root). The
// splitting is plain: there is no percent-decoding, no user name, no IPv6 host.
#pragma once

#include <cstdint>
#include <string>

#include "classes/file/cfilename.h"

namespace velmora {

class CUrl : public CFileName {
 public:
  // "scheme://host:port/path?query". A text with no "/" after the host is all path
  // and has no host; a text without "://" starts with the host.
  explicit CUrl(const std::string& url);
  ~CUrl() override = default;

  const std::string& GetScheme() const { return scheme_; }
  const std::string& GetHost() const { return host_; }
  // The port number, 0 when the URL names none (callers then use 80).
  uint16_t GetPort() const;
  // The query with its "?", or without it when asked.
  std::string GetQuery(bool withoutMark = false) const;
  // What an HTTP request asks for: the path, then the query.
  std::string GetPathAndQuery() const { return GetPath() + query_; }

  // "/"-separated path normalisation; double-byte Shift_JIS characters are kept whole.
  static std::string NormalizePath(const std::string& path);

 private:
  std::string scheme_;
  std::string host_;
  std::string port_;
  std::string query_;
};

}  // namespace velmora
