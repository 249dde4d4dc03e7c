// File services over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/write_buffer.h"

namespace tarvo::platform {
namespace {

std::uint64_t g_calls[static_cast<int>(FileOp::Count)];
std::uint64_t g_failAt[static_cast<int>(FileOp::Count)];
std::uint64_t g_failRun[static_cast<int>(FileOp::Count)];  // calls from g_failAt on that fail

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

#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif

bool readAll(FileHandle h, void *buffer, std::uint32_t count) {
  auto *p = static_cast<unsigned char *>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(h, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

}  // namespace

bool writeAll(FileHandle h, const void *buffer, std::uint32_t count) {
  const auto *p = static_cast<const unsigned char *>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(h, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

int fileOpenRead(const char *path, FileHandle *out) {
  *out = kNoFile;
  if (injectedFault(FileOp::Open)) return 1;
  // Only plain files are read. A directory, a device or a FIFO is refused at once: opening
  // without blocking keeps a FIFO that has no writer from holding the open.
  const int fd = ::open(path, O_RDONLY | O_BINARY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return 1;
  }
  *out = fd;
  return 0;
}

int fileCreate(const char *path, FileHandle *out) {
  *out = kNoFile;
  if (injectedFault(FileOp::Create)) return 1;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  writeBufferAttach(fd);
  *out = fd;
  return 0;
}

int fileCreateNew(const char *path, FileHandle *out, bool privateFile) {
  *out = kNoFile;
  if (injectedFault(FileOp::Create)) return 1;
  // O_EXCL with O_CREAT also refuses a symbolic link under the name, dangling or not.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_CLOEXEC,
                        privateFile ? 0600 : 0666);
  if (fd < 0) return errno == EEXIST ? kFileTaken : 1;
  writeBufferAttach(fd);
  *out = fd;
  return 0;
}

int fileClose(FileHandle *field) {
  if (injectedFault(FileOp::Close) || *field == kNoFile) return 1;
  // The handle is released even when its last buffered bytes cannot be written; the failure is
  // still reported.
  const bool flushed = writeBufferRelease(*field);
  if (::close(*field) != 0 && errno != EINTR && flushed) return 1;
  *field = kNoFile;
  return flushed ? 0 : 1;
}

int fileSeek(FileHandle h, std::uint32_t offset) {
  if (injectedFault(FileOp::Seek)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return ::lseek(h, static_cast<off_t>(offset), SEEK_SET) < 0 ? 1 : 0;
}

int fileTell(FileHandle h, std::uint32_t *pos) {
  if (injectedFault(FileOp::Tell)) return 1;
  const off_t at = ::lseek(h, 0, SEEK_CUR);
  if (at < 0) return 1;
  const std::uint64_t position = static_cast<std::uint64_t>(at) + writeBufferHeld(h);
  if (position > UINT32_MAX) return 1;
  *pos = static_cast<std::uint32_t>(position);
  return 0;
}

int fileLength(FileHandle h, std::uint64_t *length) {
  if (injectedFault(FileOp::Length)) return 1;
  if (!writeBufferFlush(h)) return 1;
  struct stat st;
  if (::fstat(h, &st) != 0) return 1;
  *length = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int fileRead(FileHandle h, void *buffer, std::uint32_t count) {
  if (injectedFault(FileOp::Read)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return readAll(h, buffer, count) ? 0 : 1;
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

int fileSync(FileHandle h) {
  if (injectedFault(FileOp::Sync)) return 1;
  if (!writeBufferFlush(h)) return 1;
  return ::fsync(h) == 0 ? 0 : 1;
}

int fileSyncDirectoryOf(const char *path) {
  const char *slash = std::strrchr(path, '/');
  std::string dir = slash == nullptr ? std::string(".")
                    : slash == path  ? std::string("/")
                                     : std::string(path, static_cast<std::size_t>(slash - path));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some file systems do not sync directories; their renames are as durable as they get.
  return rc == 0 || err == EINVAL || err == ENOTSUP ? 0 : 1;
}

int fileCopyMode(FileHandle h, const char *like) {
  struct stat st;
  if (::stat(like, &st) != 0) return 1;
  return ::fchmod(h, st.st_mode & 07777) == 0 ? 0 : 1;
}

int fileLink(const char *existing, const char *newPath) {
  if (injectedFault(FileOp::Link)) return 1;
  if (::link(existing, newPath) == 0) return 0;
  return errno == EEXIST ? kFileTaken : 1;
}

int fileRemove(const char *path) {
  if (injectedFault(FileOp::Remove)) return 1;
  return ::unlink(path) == 0 ? 0 : 1;
}

int fileMakeWritable(const char *path) {
  struct stat st;
  if (::stat(path, &st) != 0) return 1;
  return ::chmod(path, st.st_mode | S_IWUSR) == 0 ? 0 : 1;
}

int fileRenameReplace(const char *oldPath, const char *newPath) {
  if (injectedFault(FileOp::Rename)) return 1;
  if (::rename(oldPath, newPath) == 0) return 0;
  // Where a rename cannot replace an existing target, clear its read-only state, remove it and
  // try once more.
  if (fileMakeWritable(newPath) != 0) return 1;
  if (::unlink(newPath) != 0) return 1;
  return ::rename(oldPath, newPath) == 0 ? 0 : 1;
}

bool fileExists(const char *path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool isDirectory(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void fileFailAt(FileOp op, std::uint64_t nth) { fileFailRun(op, nth, 1); }

void fileFailRun(FileOp op, std::uint64_t nth, std::uint64_t count) {
  const int i = static_cast<int>(op);
  g_failAt[i] = nth == 0 || count == 0 ? 0 : g_calls[i] + nth;
  g_failRun[i] = count;
}

void fileFaultsClear() {
  for (auto &at : g_failAt) at = 0;
}

std::uint64_t fileOpCalls(FileOp op) { return g_calls[static_cast<int>(op)]; }

}  // namespace tarvo::platform
