// The plug-in libraries built for the native-call tests (tests/plugins), found through
// the VELMORA_TEST_PLUGIN_DIR variable that CTest sets.
#pragma once

#include <string>

namespace velmora::test {

// The Linux path of a test plug-in: "test_plugin.so" exports Echo, ReturnNull, Leak
// and Delete; "test_plugin_without_delete.so" all but Delete. Delete copies the text
// it frees into the variable VELMORA_TEST_PLUGIN_DELETED; Leak loses 4321 bytes.
std::string TestPluginPath(const std::string& fileName);

}  // namespace velmora::test
