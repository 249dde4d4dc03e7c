// Library load and unload (platform/lifetime.h): loading the library creates the private heap;
// unloading it (FreeLibrary, dlclose or process exit) ends the device binding, which frees every
// bank still registered (clearing their samples from a bound device first), and then destroys
// the heap.
#include "engine/registry.h"
#include "platform/heap.h"
#include "platform/lifetime.h"

namespace tarvo {
namespace {

bool g_loaded = false;

// Stands for the notifications where the system gives none of its own to the library (POSIX
// systems: constructed at load, destroyed at dlclose or exit) and in programs that link the
// engine's objects directly.
struct LibraryLifetime {
  LibraryLifetime() { platform::onLibraryLoad(); }
  ~LibraryLifetime() { platform::onLibraryUnload(); }
};

LibraryLifetime g_lifetime;

}  // namespace

void platform::onLibraryLoad() {
  if (g_loaded) return;
  g_loaded = true;
  platform::heapCreate();
}

void platform::onLibraryUnload() {
  if (!g_loaded) return;
  g_loaded = false;
  registryShutdown();
  platform::heapDestroy();
}

}  // namespace tarvo
