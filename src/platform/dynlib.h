// Run-time loading of device-manager libraries: load by name, look up a symbol, release.
// A manager is named as a Windows host names it ("KORVA32.DLL", "zorman32.dll", or the serving
// library of a device record); the platform maps that name to a file of this system and
// searches the manager directories for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::platform {

struct LoadedLibrary;
using LibraryHandle = LoadedLibrary *;

// Loads the named library. 0 and the handle on success; 1 and null when the name cannot be
// mapped, no directory holds the file, or the system refuses it. Loading the same file twice
// gives two handles to one library, each released on its own.
[[nodiscard]] int libraryLoad(const char *name, LibraryHandle *out);
// Looks up an exported function or data symbol. 0 and its address, or 1 and null.
[[nodiscard]] int librarySymbol(LibraryHandle lib, const char *symbol, void **out);
// Releases a handle from libraryLoad; 1 when the system reports a failure (the handle is
// released all the same and must not be used again).
[[nodiscard]] int libraryRelease(LibraryHandle lib);

// Test hooks. libraryFailAt(op, n): the n-th call of op from now fails (1 = the next one; 0
// disarms), once; a failing Load loads nothing, a failing Release still releases the library.
// libraryOpCalls counts the calls of op made so far; libraryLiveCount the handles held now.
enum class LibraryOp { Load, Lookup, Release, Count };
void libraryFailAt(LibraryOp op, std::uint64_t nth);
void libraryFaultsClear();
std::uint64_t libraryOpCalls(LibraryOp op);
std::size_t libraryLiveCount();
// The directory searched after those of TARVO_MANAGER_PATH; null restores the built-in one.
// The string must outlive its use.
void libraryDefaultDirSet(const char *dir);

}  // namespace tarvo::platform
