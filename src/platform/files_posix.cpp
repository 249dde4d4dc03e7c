// File services over POSIX descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/files_os.h"
#include "platform/write_buffer.h"

namespace tarvo::platform {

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

namespace os {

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

bool readAt(FileHandle h, std::uint32_t offset, void *buffer, std::uint32_t count) {
  // One call where a seek and a read would be two; the position is left alone.
  auto *p = static_cast<unsigned char *>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(h, p + done, count - done, static_cast<off_t>(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool openRead(const char *path, FileHandle *out) {
  // Only plain files are read. A directory, a device or a FIFO is refused at once: opening
  // without blocking keeps a FIFO that has no writer from holding the open.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  *out = fd;
  return true;
}

bool create(const char *path, FileHandle *out) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  *out = fd;
  return true;
}

int createNew(const char *path, FileHandle *out, bool privateFile) {
  // O_EXCL with O_CREAT also refuses a symbolic link under the name, dangling or not.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
  if (fd < 0) return errno == EEXIST ? kFileTaken : 1;
  *out = fd;
  return 0;
}

bool close(FileHandle h) { return ::close(h) == 0 || errno == EINTR; }

bool seek(FileHandle h, std::uint32_t offset) {
  return ::lseek(h, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool tell(FileHandle h, std::uint64_t *pos) {
  const off_t at = ::lseek(h, 0, SEEK_CUR);
  if (at < 0) return false;
  *pos = static_cast<std::uint64_t>(at);
  return true;
}

bool length(FileHandle h, std::uint64_t *length) {
  struct stat st;
  if (::fstat(h, &st) != 0) return false;
  *length = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool sync(FileHandle h) { return ::fsync(h) == 0; }

std::int64_t copyRange(FileHandle from, FileHandle to, std::uint32_t count) {
#if defined(__linux__)
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, count, 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<std::int64_t>(n);
  }
#else
  (void)from;
  (void)to;
  (void)count;
  return -1;
#endif
}

bool extendWithZeros(FileHandle h, std::uint64_t length) {
  // A file grown by ftruncate reads as zeros past its old end.
  return length <= static_cast<std::uint64_t>(INT64_MAX) &&
         ::ftruncate(h, static_cast<off_t>(length)) == 0;
}

void startWriteBack(FileHandle h) {
#if defined(__linux__)
  // The whole file (offset 0, length 0: to its end): pages already on their way are passed over,
  // so each call sends what was written since the last one, wherever in the file it lies.
  (void)::sync_file_range(h, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)h;
#endif
}

bool remove(const char *path) { return ::unlink(path) == 0; }
bool rename(const char *oldPath, const char *newPath) { return ::rename(oldPath, newPath) == 0; }
const char *defaultTempRoot() { return "/tmp"; }

int link(const char *existing, const char *newPath) {
  if (::link(existing, newPath) == 0) return 0;
  return errno == EEXIST ? kFileTaken : 1;
}

}  // namespace os

int fileMakeWritable(const char *path) {
  struct stat st;
  if (::stat(path, &st) != 0) return 1;
  return ::chmod(path, st.st_mode | S_IWUSR) == 0 ? 0 : 1;
}

bool fileExists(const char *path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool isDirectory(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int fileSyncDirectoryOf(const char *path) {
  // The directory part of the path; one longer than the system takes cannot be opened anyway.
  const char *slash = std::strrchr(path, '/');
  char dir[PATH_MAX];
  if (slash == nullptr) {
    std::strcpy(dir, ".");
  } else if (slash == path) {
    std::strcpy(dir, "/");
  } else {
    const auto length = static_cast<std::size_t>(slash - path);
    if (length >= sizeof dir) return 1;
    std::memcpy(dir, path, length);
    dir[length] = '\0';
  }
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some file systems do not sync directories; their renames are as durable as they get.
  return rc == 0 || err == EINVAL || err == ENOTSUP ? 0 : 1;
}

int fileGuardTake(const char *path, FileHandle *guard) {
  *guard = kNoFile;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // A name that is gone was just removed by a cleaner: it is passed over as a taken one.
  if (fd < 0) return errno == ENOENT ? kFileTaken : 1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? kFileTaken : 1;
  }
  *guard = fd;
  return 0;
}

void fileGuardRelease(FileHandle *guard) {
  if (*guard != kNoFile) (void)::close(*guard);
  *guard = kNoFile;
}

// How long a new empty file is taken to be someone's that is about to be marked in use.
constexpr long kFreshSeconds = 10;

bool fileRemoveLeftover(const char *path) {
  // Opened without following a link, and without blocking on a FIFO; the lock is the one a
  // live guard holds, so taking it shows that no live process uses the file.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held;
  struct stat named;
  unsigned char head[12] = {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
    const auto length = static_cast<std::uint64_t>(held.st_size);
    // An empty file made in the last seconds may belong to a live process between making it and
    // marking it as in use: it is left for a later look.
    const bool justMade = length == 0 && ::time(nullptr) - held.st_mtime < kFreshSeconds;
    const std::uint32_t wanted = length < sizeof head ? static_cast<std::uint32_t>(length) : 12;
    // The name must still be this file when it is removed.
    if (!justMade && (wanted == 0 || os::readAt(fd, 0, head, wanted)) &&
        os::isUnfinishedOutput(head, length) && ::lstat(path, &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      removed = ::unlink(path) == 0;
    }
  }
  ::close(fd);
  return removed;
}

int fileCopyMode(FileHandle h, const char *like) {
  struct stat st;
  if (::stat(like, &st) != 0) return 1;
  // Owner first: changing it may clear the set-id bits, which the mode then puts back. A user
  // who may not give the file away keeps at least the group where they belong to it.
  if (::fchown(h, st.st_uid, st.st_gid) != 0) (void)::fchown(h, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(h, st.st_mode & 07777) == 0 ? 0 : 1;
}

bool isRegularFile(const char *path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int fileFinalTarget(const char *path, char out[kPathSize]) {
  const std::size_t length = strnlen(path, kPathSize);
  if (length >= kPathSize) return 1;
  std::memcpy(out, path, length + 1);
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char to[kPathSize];
    const ssize_t n = ::readlink(out, to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to) return 1;
    to[n] = '\0';
    if (to[0] == '/') {
      std::memcpy(out, to, static_cast<std::size_t>(n) + 1);
      continue;
    }
    // A relative link is read from the directory that holds it.
    const char *slash = std::strrchr(out, '/');
    const std::size_t dirLength = slash == nullptr ? 0 : static_cast<std::size_t>(slash - out) + 1;
    if (dirLength + static_cast<std::size_t>(n) >= kPathSize) return 1;
    std::memcpy(out + dirLength, to, static_cast<std::size_t>(n) + 1);
  }
  return 1;
}

}  // namespace tarvo::platform
