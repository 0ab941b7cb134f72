// How a fuzz target ends an input that broke one of the properties it checks: a line
// that names the target, the property and what broke it, then an abort, for which both
// fuzzers keep the input.
//
//   if (!finding.empty()) FailInput("movie_fuzz", finding);  // "movie_fuzz: <property>: <detail>"
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora::fuzz {

// A finding: "<property>: <detail>", or "" when every property held.
using Finding = std::string;

inline Finding Found(const std::string& property, const std::string& detail) {
  return property + ": " + detail;
}

[[noreturn]] inline void FailInput(const char* target, const Finding& finding) {
  std::fprintf(stderr, "%s: %s\n", target, finding.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace velmora::fuzz
