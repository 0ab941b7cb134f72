// Keeping the libraries that SDL brought in loaded for the rest of the process.
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "platform/window/window_registry.h"

namespace velmora::platform::detail {

void KeepLoadedLibraries() {
  // Collected first: opening a library while the list is being walked would wait on
  // the loader's lock that the walk holds.
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) {
    // Already loaded: this only marks the library as never to be unloaded.
    if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
}

}  // namespace velmora::platform::detail
