// TARVO32.dll's entry point: process attach and detach reach the engine's load and unload.
// Thread attach and detach do nothing and are switched off.
#include <windows.h>

#include "platform/lifetime.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      ::DisableThreadLibraryCalls(instance);
      tarvo::platform::onLibraryLoad();
      break;
    case DLL_PROCESS_DETACH:
      tarvo::platform::onLibraryUnload();
      break;
    default:
      break;
  }
  return TRUE;
}
