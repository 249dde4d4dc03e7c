// Library load and unload. A static object stands for the host's process attach and detach
// notifications: loading the library creates the private heap; unloading it (dlclose or process
// exit) ends the device binding, which frees every bank still registered (clearing their
// samples from a bound device first), and then destroys the heap.
#include "model/device_hooks.h"
#include "platform/heap.h"

namespace tarvo {
namespace {

struct LibraryLifetime {
  LibraryLifetime() { platform::heapCreate(); }
  ~LibraryLifetime() {
    deviceShutdown();
    platform::heapDestroy();
  }
};

LibraryLifetime g_lifetime;

}  // namespace
}  // namespace tarvo
