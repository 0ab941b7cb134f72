// The plug-in libraries built for the native-call tests (tests/plugins), found through
// the VELMORA_TEST_PLUGIN_DIR variable that CTest sets.
#pragma once

#include <string>

namespace velmora::test {

// The Linux path of a test plug-in: "test_plugin.so" exports Echo, ReturnNull and
// Delete; "test_plugin_without_delete.so" the first two only. Delete copies the text
// it frees into the variable VELMORA_TEST_PLUGIN_DELETED.
std::string TestPluginPath(const std::string& fileName);

}  // namespace velmora::test
