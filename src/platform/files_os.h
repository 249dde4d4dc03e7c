// The operating system's side of the file services: the few calls that differ between the
// POSIX layer (files_posix.cpp) and the Win32 layer (files_win32.cpp). file_services.cpp builds
// the engine's file operations (fault hooks, write buffering, record helpers) on these. Nothing
// outside src/platform/ calls them.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace tarvo::platform::os {

[[nodiscard]] bool openRead(const char *path, FileHandle *out);
// Creates or truncates, readable and writable by its owner.
[[nodiscard]] bool create(const char *path, FileHandle *out);
// Creates exclusively: 0, kFileTaken when anything exists under the name, or 1.
[[nodiscard]] int createNew(const char *path, FileHandle *out, bool privateFile);
[[nodiscard]] bool close(FileHandle h);
[[nodiscard]] bool seek(FileHandle h, std::uint32_t offset);
[[nodiscard]] bool tell(FileHandle h, std::uint64_t *pos);
[[nodiscard]] bool length(FileHandle h, std::uint64_t *length);
// Reads exactly `count` bytes; a short read is a failure.
[[nodiscard]] bool readAll(FileHandle h, void *buffer, std::uint32_t count);
// Reads exactly `count` bytes at `offset`; the position afterwards is unspecified.
[[nodiscard]] bool readAt(FileHandle h, std::uint32_t offset, void *buffer, std::uint32_t count);
[[nodiscard]] bool sync(FileHandle h);
// Copies up to `count` bytes from the position of `from` to the position of `to` inside the
// system, without passing them through this process, and moves both positions on: the bytes
// copied (possibly fewer than asked), 0 at the end of `from`, -1 when the system refuses the
// copy or has no such call.
[[nodiscard]] std::int64_t copyRange(FileHandle from, FileHandle to, std::uint32_t count);
// Makes the file `length` bytes long, the bytes past its old end reading as zeros, where the
// system guarantees that (they then take no space); false where it does not or the call fails.
[[nodiscard]] bool extendWithZeros(FileHandle h, std::uint64_t length);
// Starts writing the file's changed data to storage without waiting for it (a later sync then
// waits for less). Only a hint: where the system has no such call it does nothing, and a failure
// is left for the sync to report.
void startWriteBack(FileHandle h);
[[nodiscard]] bool remove(const char *path);
// Renames, replacing an existing target where the system allows it.
[[nodiscard]] bool rename(const char *oldPath, const char *newPath);

// Makes newPath a second name of the file at existing: 0, kFileTaken when the name exists, 1.
[[nodiscard]] int link(const char *existing, const char *newPath);

// Whether a file of `length` bytes that begins with `head` (its first min(length, 12) bytes) is
// what the engine's save or export leaves when killed while writing: nothing yet, or an
// incomplete RIFF form of type "sfbk" or "WAVE".
[[nodiscard]] bool isUnfinishedOutput(const unsigned char *head, std::uint64_t length);

// The directory that stands for the root of the drive in the temporary-name fallback, and the
// separator of path components.
const char *defaultTempRoot();
inline constexpr char kPathSeparator =
#if defined(_WIN32)
    '\\';
#else
    '/';
#endif

}  // namespace tarvo::platform::os
