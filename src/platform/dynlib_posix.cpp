// Manager libraries over dlopen, dlsym and dlclose.
//
// Name mapping: a final ".dll" (in any case) becomes ".so" and the rest of the name is kept as
// written, so "KORVA32.DLL" is the file KORVA32.so and "zorman32.dll" is zorman32.so. The file
// is looked for in each directory of TARVO_MANAGER_PATH (colon-separated, empty entries
// skipped), then in the directory where the substitute managers are installed
// (TARVO_MANAGER_DIR, set at build time). A name holding a '/' is refused, so a name can never
// reach a file outside those directories.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/dynlib.h"
#include "platform/memory.h"

#ifndef TARVO_MANAGER_DIR
#define TARVO_MANAGER_DIR "/usr/local/lib/tarvo"
#endif

struct tarvo::platform::LoadedLibrary {
  void *dl;
};

namespace tarvo::platform {
namespace {

std::uint64_t g_calls[static_cast<int>(LibraryOp::Count)];
std::uint64_t g_failAt[static_cast<int>(LibraryOp::Count)];
std::size_t g_live;
const char *g_defaultDir = nullptr;

bool injectedFault(LibraryOp op) {
  const int i = static_cast<int>(op);
  ++g_calls[i];
  if (g_failAt[i] != 0 && g_calls[i] == g_failAt[i]) {
    g_failAt[i] = 0;
    return true;
  }
  return false;
}

bool isRegularFile(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Tries dir/file; the handle when the file exists and loads.
void *tryDirectory(const char *dir, std::size_t dirLength, const char *file, std::size_t fileLength) {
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
  if (injectedFault(LibraryOp::Load)) return 1;
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return 1;
  std::size_t length = std::strlen(name);
  if (length >= 4 && strncasecmp(name + length - 4, ".dll", 4) == 0) length -= 4;
  auto *file = static_cast<char *>(memAlloc(length + 4));
  if (file == nullptr) return 1;
  std::memcpy(file, name, length);
  std::memcpy(file + length, ".so", 4);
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
  if (dl == nullptr) {
    const char *dir = g_defaultDir != nullptr ? g_defaultDir : TARVO_MANAGER_DIR;
    dl = tryDirectory(dir, std::strlen(dir), file, fileLength);
  }
  memFree(file);
  if (dl == nullptr) return 1;
  auto *lib = newRecord<LoadedLibrary>();
  if (lib == nullptr) {
    ::dlclose(dl);
    return 1;
  }
  lib->dl = dl;
  ++g_live;
  *out = lib;
  return 0;
}

int librarySymbol(LibraryHandle lib, const char *symbol, void **out) {
  *out = nullptr;
  if (injectedFault(LibraryOp::Lookup)) return 1;
  if (lib == nullptr) return 1;
  void *address = ::dlsym(lib->dl, symbol);
  if (address == nullptr) return 1;
  *out = address;
  return 0;
}

int libraryRelease(LibraryHandle lib) {
  const bool fault = injectedFault(LibraryOp::Release);
  if (lib == nullptr) return 1;
  const int rc = ::dlclose(lib->dl);
  memFree(lib);
  --g_live;
  return fault || rc != 0 ? 1 : 0;
}

void libraryFailAt(LibraryOp op, std::uint64_t nth) {
  const int i = static_cast<int>(op);
  g_failAt[i] = nth == 0 ? 0 : g_calls[i] + nth;
}

void libraryFaultsClear() {
  for (auto &f : g_failAt) f = 0;
}

std::uint64_t libraryOpCalls(LibraryOp op) { return g_calls[static_cast<int>(op)]; }
std::size_t libraryLiveCount() { return g_live; }
void libraryDefaultDirSet(const char *dir) { g_defaultDir = dir; }

}  // namespace tarvo::platform
