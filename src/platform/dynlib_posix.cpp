// Manager libraries over dlopen, dlsym and dlclose.
//
// Name mapping: a final ".dll" (in any case) becomes ".so" and the rest of the name is kept as
// written, so "KORVA32.DLL" is the file KORVA32.so and "zorman32.dll" is zorman32.so. The file
// is looked for in each directory of TARVO_MANAGER_PATH (colon-separated, empty entries
// skipped), then in the directory where the substitute managers are installed: the one
// beside the library (<libdir>/tarvo, wherever the prefix was installed), then in
// TARVO_MANAGER_DIR, the same directory of the prefix configured at build time. A name
// holding a '/' is refused, so a name can never reach a file outside those directories.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dynlib.h"
#include "platform/dynlib_hooks.h"
#include "platform/memory.h"

#ifndef TARVO_MANAGER_DIR
#define TARVO_MANAGER_DIR "/usr/local/lib/tarvo"
#endif

struct tarvo::platform::LoadedLibrary {
  void *dl;
};

namespace tarvo::platform {
namespace {

bool isRegularFile(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Tries dir/file; the handle when the file exists and loads.
void *tryDirectory(const char *dir, std::size_t dirLength, const char *file,
                   std::size_t fileLength) {
  if (dirLength == 0) return nullptr;
  auto *path = static_cast<char *>(memAlloc(dirLength + 1 + fileLength + 1));
  if (path == nullptr) return nullptr;
  std::memcpy(path, dir, dirLength);
  path[dirLength] = '/';
  std::memcpy(path + dirLength + 1, file, fileLength);
  path[dirLength + 1 + fileLength] = '\0';
  void *dl = isRegularFile(path) ? ::dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
  memFree(path);
  return dl;
}

}  // namespace

int libraryLoad(const char *name, LibraryHandle *out) {
  *out = nullptr;
  if (libraryInjectedFault(LibraryOp::Load)) return 1;
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return 1;
  std::size_t length = std::strlen(name);
  if (length >= 4 && strncasecmp(name + length - 4, ".dll", 4) == 0) length -= 4;
  auto *file = static_cast<char *>(memAlloc(length + 4));
  if (file == nullptr) return 1;
  // The name without its .dll, then .so and the terminator.
  (void)std::snprintf(file, length + 4, "%.*s.so", static_cast<int>(length), name);
  const std::size_t fileLength = length + 3;

  void *dl = nullptr;
  if (const char *path = std::getenv("TARVO_MANAGER_PATH"); path != nullptr) {
    for (const char *p = path; dl == nullptr;) {
      const char *colon = std::strchr(p, ':');
      const std::size_t n = colon == nullptr ? std::strlen(p) : static_cast<std::size_t>(colon - p);
      dl = tryDirectory(p, n, file, fileLength);
      if (colon == nullptr) break;
      p = colon + 1;
    }
  }
  if (dl == nullptr && libraryDefaultDirOverride() != nullptr) {
    const char *dir = libraryDefaultDirOverride();
    dl = tryDirectory(dir, std::strlen(dir), file, fileLength);
  } else if (dl == nullptr) {
    // The tarvo directory beside the library itself, wherever its prefix was installed, then
    // the one of the configured prefix.
    Dl_info self;
    if (::dladdr(reinterpret_cast<void *>(&libraryLoad), &self) != 0 && self.dli_fname != nullptr) {
      const char *slash = std::strrchr(self.dli_fname, '/');
      if (slash != nullptr) {
        const std::size_t n = static_cast<std::size_t>(slash - self.dli_fname);
        auto *dir = static_cast<char *>(memAlloc(n + sizeof "/tarvo"));
        if (dir != nullptr) {
          std::memcpy(dir, self.dli_fname, n);
          std::memcpy(dir + n, "/tarvo", sizeof "/tarvo");
          dl = tryDirectory(dir, n + sizeof "/tarvo" - 1, file, fileLength);
          memFree(dir);
        }
      }
    }
    if (dl == nullptr)
      dl = tryDirectory(TARVO_MANAGER_DIR, std::strlen(TARVO_MANAGER_DIR), file, fileLength);
  }
  memFree(file);
  if (dl == nullptr) return 1;
  auto *lib = newRecord<LoadedLibrary>();
  if (lib == nullptr) {
    ::dlclose(dl);
    return 1;
  }
  lib->dl = dl;
  libraryLiveAdd(1);
  *out = lib;
  return 0;
}

int librarySymbol(LibraryHandle lib, const char *symbol, void **out) {
  *out = nullptr;
  if (libraryInjectedFault(LibraryOp::Lookup)) return 1;
  if (lib == nullptr) return 1;
  void *address = ::dlsym(lib->dl, symbol);
  if (address == nullptr) return 1;
  *out = address;
  return 0;
}

int libraryRelease(LibraryHandle lib) {
  const bool fault = libraryInjectedFault(LibraryOp::Release);
  if (lib == nullptr) return 1;
  const int rc = ::dlclose(lib->dl);
  memFree(lib);
  libraryLiveAdd(-1);
  return fault || rc != 0 ? 1 : 0;
}

}  // namespace tarvo::platform
