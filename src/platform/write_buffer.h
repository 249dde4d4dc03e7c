// Output buffering of the files made by fileCreate. Their writes collect in a buffer that goes
// to the system when it is full and before every seek, read, length query, sync or close, so a
// save makes few large writes. Positions and bytes on disk are those of unbuffered writes:
// fileTell adds the bytes a handle still holds. A handle without a buffer (none free, or no
// memory) writes directly. The file services call these; nothing else does.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace tarvo::platform {

// Writes all `count` bytes to the system (the file services define it); false on failure.
[[nodiscard]] bool writeAll(FileHandle h, const void *buffer, std::uint32_t count);

// Gives a newly created handle a buffer when one is free and memory allows.
void writeBufferAttach(FileHandle h);
// Writes out what the handle holds and frees its buffer; false when the bytes could not be
// written (the buffer is freed all the same). True for a handle without a buffer.
[[nodiscard]] bool writeBufferRelease(FileHandle h);
// Writes out what the handle holds. The bytes leave the buffer either way: after a failure the
// file is short, and the caller reports the failure.
[[nodiscard]] bool writeBufferFlush(FileHandle h);
// From now on the handle's bytes start on their way to storage every few MiB as they reach the
// system (a file that is synced when complete). No effect on a handle without a buffer.
void writeBufferWriteBackEarly(FileHandle h);
enum class CopyInResult { Done, ReadFailed, WriteFailed, NoBuffer };
// Reads `count` bytes from the position of `from` straight into the free space of `to`'s
// buffer, writing the buffer out whenever it is full: the copy goes to the system in the same
// large writes as the handle's other bytes. NoBuffer (nothing done) for a handle without one.
[[nodiscard]] CopyInResult writeBufferCopyIn(FileHandle to, FileHandle from, std::uint32_t count);
// Counts `count` bytes that reached the handle's file by another way than its buffer (a copy
// made inside the system) for the early write-back. No effect on a handle without a buffer.
void writeBufferSent(FileHandle h, std::uint32_t count);
// The bytes the handle holds that have not reached the system yet.
std::uint32_t writeBufferHeld(FileHandle h);
// Writes through the handle's buffer, or directly for a handle without one or a large block.
[[nodiscard]] bool writeBuffered(FileHandle h, const void *buffer, std::uint32_t count);

}  // namespace tarvo::platform
