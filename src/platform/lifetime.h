// The library's load and unload as the system notifies them: DllMain's process attach and
// detach on Windows (library_win32.cpp); on other systems, and in programs that link the
// engine's objects directly, a static object of the engine. The engine defines these two
// (src/engine/library.cpp); each does its work once however many notifications arrive.
#pragma once

namespace tarvo::platform {

void onLibraryLoad();
void onLibraryUnload();

}  // namespace tarvo::platform
