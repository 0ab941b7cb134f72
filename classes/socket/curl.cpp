#include "classes/socket/curl.h"

#include <vector>

#include "classes/base/clong32.h"
#include "classes/string/mbstring.h"

namespace velmora {

CUrl::CUrl(const std::string& url) : CFileName(url) {
  separator_ = '/';
  const size_t mark = url.find("://");
  const size_t hostStart = mark == std::string::npos ? 0 : mark + 3;
  const size_t slash = url.find('/', hostStart);
  // Without a "/" after the host, only the CFileName base holds the text, and the scheme, host,
  // port and query stay empty.
  if (slash == std::string::npos) return;
  if (hostStart != 0) scheme_ = url.substr(0, hostStart);
  if (slash > hostStart) {
    host_ = url.substr(hostStart, slash - hostStart);
    const size_t colon = host_.find(':');
    if (colon != std::string::npos) {
      port_ = host_.substr(colon + 1);
      host_.erase(colon);
    }
  }
  const size_t question = url.find('?', slash);
  if (question == std::string::npos) {
    path_ = NormalizePath(url.substr(slash));
  } else {
    path_ = NormalizePath(url.substr(slash, question - slash));
    query_ = url.substr(question);
  }
}

uint16_t CUrl::GetPort() const {
  return port_.empty() ? 0 : static_cast<uint16_t>(Atoi32(port_));
}

std::string CUrl::GetQuery(bool withoutMark) const {
  return withoutMark && !query_.empty() ? query_.substr(1) : query_;
}

std::string CUrl::NormalizePath(const std::string& path) {
  std::vector<std::string> segments;
  std::string current;
  auto finish = [&segments](const std::string& segment) {
    if (segment == ".") return;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      return;
    }
    segments.push_back(segment);
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    int trail = 0;
    // A lead byte keeps its character whole: its trail bytes are copied without being tested as
    // separators.
    if (IsLeadByte(c, &trail, CHARSET_SHIFT_JIS)) {
      current += path[i];
      for (int t = 0; t < trail && i + 1 < path.size(); ++t) current += path[++i];
    } else if (c == '/') {
      finish(current);
      current.clear();
    } else {
      current += path[i];
    }
  }
  // A path ending in "/" keeps that "/". For example, "/a/b/" gives the segments "", "a" and "b",
  // and the result "/a/b/".
  const bool endsWithSeparator = !path.empty() && current.empty();
  if (!current.empty()) finish(current);

  std::string result;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) result += '/';
    result += segments[i];
  }
  if (endsWithSeparator) result += '/';
  return result;
}

}  // namespace velmora
