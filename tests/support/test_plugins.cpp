/*
 * Builds a plug-in's path from VELMORA_TEST_PLUGIN_DIR, throwing when the variable is unset or
 * empty.
 */
#include "tests/support/test_plugins.h"

#include <stdlib.h>

#include <stdexcept>

namespace velmora::test {

std::string TestPluginPath(const std::string& fileName) {
  const char* folder = getenv("VELMORA_TEST_PLUGIN_DIR");
  if (!folder || !*folder) throw std::runtime_error("VELMORA_TEST_PLUGIN_DIR is not set");
  return std::string(folder) + "/" + fileName;
}

}  // namespace velmora::test
