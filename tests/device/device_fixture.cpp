// The device tests' look into the loaded substitute managers.
#include "device_fixture.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarvo::test {

std::string DeviceTest::managerFile(const char *file) {
  std::string name = file;
#if defined(_WIN32)
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) {
    name.replace(name.size() - 3, 3, ".dll");
  }
#endif
  return name;
}

void *DeviceTest::loadedSymbol(const char *file, const char *name) const {
  const std::string path = managerDir.file(managerFile(file));
#if defined(_WIN32)
  // The module the engine loaded; the handle takes no reference of its own.
  HMODULE module = ::GetModuleHandleA(path.c_str());
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void *>(::GetProcAddress(module, name));
#else
  // RTLD_NOLOAD: only a library already loaded; its reference is given back at once, the
  // engine's keeps it loaded.
  void *lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return nullptr;
  void *symbol = ::dlsym(lib, name);
  ::dlclose(lib);
  return symbol;
#endif
}

}  // namespace tarvo::test
