// The bookkeeping that both sides of the run-time library loading share (dynlib_posix.cpp,
// dynlib_win32.cpp): the fault hooks of dynlib.h, the count of live handles and the directory
// set by libraryDefaultDirSet. Defined in dynlib_hooks.cpp.
#pragma once

#include "platform/dynlib.h"

namespace tarvo::platform {

// Counts the call and tells whether the fault hook makes it fail.
[[nodiscard]] bool libraryInjectedFault(LibraryOp op);
void libraryLiveAdd(int delta);
// The directory set by the test hook, or null.
const char *libraryDefaultDirOverride();

}  // namespace tarvo::platform
