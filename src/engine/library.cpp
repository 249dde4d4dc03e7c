// Library load and unload. A static object stands for the host's process attach and detach
// notifications: loading the library creates the private heap; unloading it (dlclose or process
// exit) frees every bank still registered and then destroys the heap.
#include "engine/registry.h"
#include "platform/heap.h"

namespace tarvo {
namespace {

struct LibraryLifetime {
  LibraryLifetime() { platform::heapCreate(); }
  ~LibraryLifetime() {
    registryReleaseAll();
    platform::heapDestroy();
  }
};

LibraryLifetime g_lifetime;

}  // namespace
}  // namespace tarvo
