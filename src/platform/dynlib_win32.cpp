// Manager libraries over LoadLibraryExA, GetProcAddress and FreeLibrary.
//
// The name is used as written ("KORVA32.DLL"). It is looked for in each directory of
// TARVO_MANAGER_PATH (separated by ';', empty entries skipped), then in the directory that
// holds TARVO32.dll (where the substitute managers are installed beside it), then by the
// system's default search for libraries (the application's directory and the system
// directories; the current directory and PATH are left out, so that a library planted there is
// not loaded). A name holding a path separator or a drive is refused.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/dynlib.h"
#include "platform/dynlib_hooks.h"
#include "platform/memory.h"

struct tarvo::platform::LoadedLibrary {
  HMODULE module;
};

namespace tarvo::platform {
namespace {

// Tries dir\name; the module when the file exists and loads.
HMODULE tryDirectory(const char *dir, std::size_t dirLength, const char *name) {
  if (dirLength == 0) return nullptr;
  const std::size_t nameLength = std::strlen(name);
  auto *path = static_cast<char *>(memAlloc(dirLength + 1 + nameLength + 1));
  if (path == nullptr) return nullptr;
  std::memcpy(path, dir, dirLength);
  path[dirLength] = '\\';
  std::memcpy(path + dirLength + 1, name, nameLength + 1);
  const DWORD attrs = ::GetFileAttributesA(path);
  HMODULE module = nullptr;
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    module = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  memFree(path);
  return module;
}

// The directory of the module this code is in (TARVO32.dll, or a test program), without the
// final separator; false when it cannot be found.
bool ownDirectory(char *dir, std::size_t size, std::size_t *length) {
  HMODULE self = nullptr;
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownDirectory), &self)) {
    return false;
  }
  const DWORD n = ::GetModuleFileNameA(self, dir, static_cast<DWORD>(size));
  if (n == 0 || n >= size) return false;
  const char *slash = std::strrchr(dir, '\\');
  if (slash == nullptr) return false;
  *length = static_cast<std::size_t>(slash - dir);
  return true;
}

}  // namespace

int libraryLoad(const char *name, LibraryHandle *out) {
  *out = nullptr;
  if (libraryInjectedFault(LibraryOp::Load)) return 1;
  if (name == nullptr || name[0] == '\0' || std::strpbrk(name, "/\\:") != nullptr) return 1;

  HMODULE module = nullptr;
  if (const char *path = std::getenv("TARVO_MANAGER_PATH"); path != nullptr) {
    for (const char *p = path; module == nullptr;) {
      const char *semicolon = std::strchr(p, ';');
      const std::size_t n = semicolon == nullptr ? std::strlen(p) : static_cast<std::size_t>(semicolon - p);
      module = tryDirectory(p, n, name);
      if (semicolon == nullptr) break;
      p = semicolon + 1;
    }
  }
  if (module == nullptr) {
    if (const char *dir = libraryDefaultDirOverride(); dir != nullptr) {
      module = tryDirectory(dir, std::strlen(dir), name);
    } else {
      char own[MAX_PATH];
      std::size_t ownLength = 0;
      if (ownDirectory(own, sizeof own, &ownLength)) module = tryDirectory(own, ownLength, name);
      if (module == nullptr) module = ::LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
  }
  if (module == nullptr) return 1;
  auto *lib = newRecord<LoadedLibrary>();
  if (lib == nullptr) {
    ::FreeLibrary(module);
    return 1;
  }
  lib->module = module;
  libraryLiveAdd(1);
  *out = lib;
  return 0;
}

int librarySymbol(LibraryHandle lib, const char *symbol, void **out) {
  *out = nullptr;
  if (libraryInjectedFault(LibraryOp::Lookup)) return 1;
  if (lib == nullptr) return 1;
  void *address = reinterpret_cast<void *>(::GetProcAddress(lib->module, symbol));
  if (address == nullptr) return 1;
  *out = address;
  return 0;
}

int libraryRelease(LibraryHandle lib) {
  const bool fault = libraryInjectedFault(LibraryOp::Release);
  if (lib == nullptr) return 1;
  const BOOL freed = ::FreeLibrary(lib->module);
  memFree(lib);
  libraryLiveAdd(-1);
  return fault || !freed ? 1 : 0;
}

}  // namespace tarvo::platform
