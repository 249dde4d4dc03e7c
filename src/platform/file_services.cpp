// The engine's file operations over the system calls of files_os.h: the fault hooks that tests
// arm, the write buffering, and the little-endian record helpers. The same on every system.
#include <cstring>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/files_os.h"
#include "platform/write_buffer.h"

namespace tarvo::platform {
namespace {

std::uint64_t g_calls[static_cast<int>(FileOp::Count)];
std::uint64_t g_failAt[static_cast<int>(FileOp::Count)];
std::uint64_t g_failRun[static_cast<int>(FileOp::Count)];  // calls from g_failAt on that fail
// Bytes the copies inside the system may still move (the test hook fileSystemCopyLimit).
std::uint64_t g_systemCopyLeft = UINT64_MAX;

// A copy at least this long goes inside the system where it can: the bytes are not carried
// through this process's memory (one pass over them instead of two). Shorter ones are read into
// the write buffer with the bytes around them.
constexpr std::uint32_t kSystemCopyMin = 128u << 10;
// The system copies a page of the source into the target's page cache as a whole only where
// both lie at the same place within their pages; otherwise each page is split over two of the
// target's, which makes the copy slower than one through memory (about 1.5x on tmpfs, 2x on
// ext4 here). The copy is left to memory unless the positions agree modulo this page size.
constexpr std::uint64_t kSystemCopyAlign = 4096;
// A copy inside the system goes in pieces of this size, so that a file being written back early
// starts each piece on its way to storage as the next is copied.
constexpr std::uint32_t kSystemCopyPiece = 8u << 20;
// Zeros written at the end of a file: from this many on the file is extended over them rather
// than written; fewer go through the write buffer from a block of zeros of this size.
constexpr std::uint32_t kZeroExtendMin = 64u << 10;
constexpr std::uint32_t kZeroBlock = 64u << 10;

// Counts the call and tells whether the fault hook makes it fail.
bool injectedFault(FileOp op) {
  const int i = static_cast<int>(op);
  ++g_calls[i];
  if (g_failAt[i] != 0 && g_calls[i] == g_failAt[i]) {
    if (--g_failRun[i] == 0) {
      g_failAt[i] = 0;
    } else {
      ++g_failAt[i];
    }
    return true;
  }
  return false;
}

// Copies up to `count` bytes from `from` to `to` inside the system, which writes them at the
// target's position (its buffer must be empty); returns the bytes copied. Stops at the first
// refusal (no such call, a file system that cannot, a failure, the end of the source): the
// caller copies the rest through memory, which reports a failure as a read's or a write's.
std::uint32_t copyInSystem(FileHandle from, FileHandle to, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t n = count - done < kSystemCopyPiece ? count - done : kSystemCopyPiece;
    if (g_systemCopyLeft < n) n = static_cast<std::uint32_t>(g_systemCopyLeft);
    if (n == 0) break;
    const std::int64_t copied = os::copyRange(from, to, n);
    if (copied <= 0) break;
    const auto moved = static_cast<std::uint32_t>(copied);
    if (g_systemCopyLeft != UINT64_MAX) g_systemCopyLeft -= moved;
    writeBufferSent(to, moved);
    done += moved;
  }
  return done;
}

}  // namespace

int fileOpenRead(const char *path, FileHandle *out) {
  *out = kNoFile;
  if (injectedFault(FileOp::Open)) return 1;
  FileHandle h = kNoFile;
  if (!os::openRead(path, &h)) return 1;
  *out = h;
  return 0;
}

int fileCreate(const char *path, FileHandle *out) {
  *out = kNoFile;
  if (injectedFault(FileOp::Create)) return 1;
  FileHandle h = kNoFile;
  if (!os::create(path, &h)) return 1;
  writeBufferAttach(h);
  *out = h;
  return 0;
}

int fileCreateNew(const char *path, FileHandle *out, bool privateFile) {
  *out = kNoFile;
  if (injectedFault(FileOp::Create)) return 1;
  FileHandle h = kNoFile;
  const int result = os::createNew(path, &h, privateFile);
  if (result != 0) return result;
  writeBufferAttach(h);
  *out = h;
  return 0;
}

int fileClose(FileHandle *field) {
  if (injectedFault(FileOp::Close) || *field == kNoFile) return 1;
  // The handle is released even when its last buffered bytes cannot be written; the failure is
  // still reported.
  const bool flushed = writeBufferRelease(*field);
  if (!os::close(*field) && flushed) return 1;
  *field = kNoFile;
  return flushed ? 0 : 1;
}

int fileSeek(FileHandle h, std::uint32_t offset) {
  if (injectedFault(FileOp::Seek)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return os::seek(h, offset) ? 0 : 1;
}

int fileTell(FileHandle h, std::uint32_t *pos) {
  if (injectedFault(FileOp::Tell)) return 1;
  std::uint64_t at = 0;
  if (!os::tell(h, &at)) return 1;
  const std::uint64_t position = at + writeBufferHeld(h);
  if (position > UINT32_MAX) return 1;
  *pos = static_cast<std::uint32_t>(position);
  return 0;
}

int fileLength(FileHandle h, std::uint64_t *length) {
  if (injectedFault(FileOp::Length)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return os::length(h, length) ? 0 : 1;
}

int fileRead(FileHandle h, void *buffer, std::uint32_t count) {
  if (injectedFault(FileOp::Read)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return os::readAll(h, buffer, count) ? 0 : 1;
}

int fileReadAt(FileHandle h, std::uint32_t offset, void *buffer, std::uint32_t count) {
  if (injectedFault(FileOp::Read)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return os::readAt(h, offset, buffer, count) ? 0 : 1;
}

int fileReadWords(FileHandle h, void *buffer, std::uint32_t wordCount) {
  if (wordCount > UINT32_MAX / 2) return 1;
  return fileRead(h, buffer, wordCount * 2);
}

int fileReadChunkHeader(FileHandle h, ChunkHeader *header) {
  unsigned char bytes[8];
  if (fileRead(h, bytes, 8) != 0) return 1;
  header->id = tarvo::getU32LE(bytes);
  header->size = tarvo::getU32LE(bytes + 4);
  return 0;
}

int fileReadId(FileHandle h, std::uint32_t *id) {
  unsigned char bytes[4];
  if (fileRead(h, bytes, 4) != 0) return 1;
  *id = tarvo::getU32LE(bytes);
  return 0;
}

int fileWrite(FileHandle h, const void *buffer, std::uint32_t count) {
  if (injectedFault(FileOp::Write)) return 1;
  return writeBuffered(h, buffer, count) ? 0 : 1;
}

int fileCopy(FileHandle from, FileHandle to, std::uint32_t count, void *buffer,
             std::uint32_t bufferSize) {
  if (injectedFault(FileOp::Read) || !writeBufferFlush(from)) return kCopyReadFailed;
  if (injectedFault(FileOp::Write)) return 1;
  std::uint64_t fromAt = 0;
  std::uint64_t toAt = 0;
  if (count >= kSystemCopyMin && os::tell(from, &fromAt) && os::tell(to, &toAt) &&
      fromAt % kSystemCopyAlign == (toAt + writeBufferHeld(to)) % kSystemCopyAlign) {
    // What the target's buffer holds goes first, then the system copies; whatever it leaves
    // goes the way of a short copy.
    if (!writeBufferFlush(to)) return 1;
    count -= copyInSystem(from, to, count);
  }
  // Straight into the target's write buffer, so that the copy reaches the system in the same
  // large writes as the bytes around it.
  switch (writeBufferCopyIn(to, from, count)) {
    case CopyInResult::Done:
      return 0;
    case CopyInResult::ReadFailed:
      return kCopyReadFailed;
    case CopyInResult::WriteFailed:
      return 1;
    case CopyInResult::NoBuffer:
      break;
  }
  std::uint32_t left = count;
  if (left > 0 && bufferSize == 0) return 1;
  while (left > 0) {
    const std::uint32_t n = left < bufferSize ? left : bufferSize;
    if (!os::readAll(from, buffer, n)) return kCopyReadFailed;
    if (!writeAll(to, buffer, n)) return 1;
    left -= n;
  }
  return 0;
}

int fileWriteZeros(FileHandle h, std::uint32_t count) {
  if (injectedFault(FileOp::Write)) return 1;
  if (count >= kZeroExtendMin) {
    // Zeros past the end of the file are not written: the file is extended over them, and
    // they take no space where the system leaves a hole.
    std::uint64_t at = 0;
    std::uint64_t length = 0;
    if (!writeBufferFlush(h) || !os::tell(h, &at)) return 1;
    if (at + count <= UINT32_MAX && os::length(h, &length) && at >= length &&
        os::extendWithZeros(h, at + count)) {
      return os::seek(h, static_cast<std::uint32_t>(at + count)) ? 0 : 1;
    }
  }
  static const unsigned char kZeros[kZeroBlock] = {};
  while (count > 0) {
    const std::uint32_t n = count < kZeroBlock ? count : kZeroBlock;
    if (!writeBuffered(h, kZeros, n)) return 1;
    count -= n;
  }
  return 0;
}

int fileWritePadded(FileHandle h, const void *buffer, std::uint32_t count) {
  if (fileWrite(h, buffer, count) != 0) return 1;
  if (count % 2 != 0) {
    const unsigned char zero = 0;
    (void)fileWrite(h, &zero, 1);
  }
  return 0;
}

int fileWriteWords(FileHandle h, const void *buffer, std::uint32_t wordCount) {
  if (wordCount > UINT32_MAX / 2) return 1;
  return fileWrite(h, buffer, wordCount * 2);
}

int fileWriteChunkHeader(FileHandle h, const ChunkHeader &header) {
  unsigned char bytes[8];
  tarvo::putU32LE(bytes, header.id);
  tarvo::putU32LE(bytes + 4, header.size);
  return fileWrite(h, bytes, 8);
}

int fileWriteU32(FileHandle h, std::uint32_t value) {
  unsigned char bytes[4];
  tarvo::putU32LE(bytes, value);
  return fileWrite(h, bytes, 4);
}

void fileWriteBackEarly(FileHandle h) { writeBufferWriteBackEarly(h); }

int fileSync(FileHandle h) {
  if (injectedFault(FileOp::Sync)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return os::sync(h) ? 0 : 1;
}

int fileRemove(const char *path) {
  if (injectedFault(FileOp::Remove)) return 1;
  return os::remove(path) ? 0 : 1;
}

int fileRenameReplace(const char *oldPath, const char *newPath) {
  if (injectedFault(FileOp::Rename)) return 1;
  if (os::rename(oldPath, newPath)) return 0;
  // Where a rename cannot replace an existing target, clear its read-only state, remove it and
  // try once more; but only while the file to put there is still there, or the target would be
  // lost for nothing.
  if (!fileExists(oldPath)) return 1;
  if (fileMakeWritable(newPath) != 0) return 1;
  if (!os::remove(newPath)) return 1;
  return os::rename(oldPath, newPath) ? 0 : 1;
}

int fileLink(const char *existing, const char *newPath) {
  if (injectedFault(FileOp::Link)) return 1;
  return os::link(existing, newPath);
}

void fileFailAt(FileOp op, std::uint64_t nth) { fileFailRun(op, nth, 1); }

void fileFailRun(FileOp op, std::uint64_t nth, std::uint64_t count) {
  const int i = static_cast<int>(op);
  g_failAt[i] = nth == 0 || count == 0 ? 0 : g_calls[i] + nth;
  g_failRun[i] = count;
}

void fileFaultsClear() {
  for (auto &at : g_failAt) at = 0;
  g_systemCopyLeft = UINT64_MAX;
}

void fileSystemCopyLimit(std::uint64_t bytes) { g_systemCopyLeft = bytes; }

std::uint64_t fileOpCalls(FileOp op) { return g_calls[static_cast<int>(op)]; }

namespace os {

bool isUnfinishedOutput(const unsigned char *head, std::uint64_t length) {
  if (length == 0) return true;
  if (length < 12 || std::memcmp(head, "RIFF", 4) != 0) return false;
  if (std::memcmp(head + 8, "sfbk", 4) != 0 && std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  // The writers put 0 in the RIFF size until the file is complete, then its size: a file
  // killed while writing has 0 there, or a size it does not reach.
  const std::uint32_t size = tarvo::getU32LE(head + 4);
  return size == 0 || std::uint64_t{size} + 8 > length;
}

}  // namespace os

bool fileStampsEqual(const FileStamp &a, const FileStamp &b) {
  return a.known != 0 && b.known != 0 && a.device == b.device && a.inode == b.inode &&
         a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace tarvo::platform
