// File work for save, new and extract: the parts every system shares, then the POSIX side
// (file_ops_win32.cpp holds the Windows side).
#include "file_ops.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "errors.h"

namespace tarvo::cli {

std::size_t lastSeparator(const std::string &path) {
#if defined(_WIN32)
  return path.find_last_of("/\\");
#else
  return path.rfind('/');
#endif
}

std::string withoutTrailingSeparators(const std::string &path) {
  std::string out = path;
  while (out.size() > 1 && lastSeparator(out) == out.size() - 1) out.pop_back();
  return out;
}

std::string backupPathOf(const std::string &path) {
  const std::size_t slash = lastSeparator(path);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', nameStart);
  if (dot == std::string::npos) return path + ".bak";
  return path.substr(0, dot + 1) + "bak";
}

void writeStdout(const void *bytes, std::size_t size) {
#if defined(_WIN32)
  // Bank and WAV bytes go out as they are, without a carriage return before each newline.
  static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
  (void)binary;
#endif
  if (size != 0 && (std::fwrite(bytes, 1, size, stdout) != size || std::fflush(stdout) != 0)) {
    throw ToolError("cannot write to standard output: " + systemError(errno));
  }
}

void testHold(const char *variable) {
  const char *hold = std::getenv(variable);
  if (hold == nullptr || *hold == '\0') return;
  if (std::FILE *f = std::fopen(hold, "rb")) {
    while (std::fgetc(f) != EOF) {
    }
    std::fclose(f);
  }
}

bool outputWouldReplace(const std::string &path) {
  return path != "-" && outputKindOf(path) == OutputKind::file;
}

void putOutputInPlace(const std::string &temp, const std::string &out, DirectorySync sync) {
  if (out == "-" || outputKindOf(out) == OutputKind::stream) {
    copyToStream(temp, out);
    removeQuietly(temp);
    return;
  }
  const std::string target = writeTargetOf(out);
  if (pathExists(target)) {
    copyOwnerAndMode(target, temp);
  } else {
    giveNewFileMode(temp);
  }
  moveFile(temp, target, sync);
}

std::string makeTempFor(const std::string &out) {
  if (out == "-" || outputKindOf(out) == OutputKind::stream) {
    // A stream takes the output once it is complete, copied from a file of the temporary
    // directory (nothing else can take a file that is written with seeks).
    const char *tmp = std::getenv("TMP");
    return makeTempBeside(std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/output");
  }
  return makeTempBeside(writeTargetOf(out));
}

namespace {

// A new directory `prefix` + a random suffix, readable by the user alone.
std::string makePrivateDirectory(const std::string &prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string path = prefix + suffix;
    std::error_code ec;
    if (std::filesystem::create_directory(path, ec)) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
      return path;
    }
    if (ec) throw ToolError("cannot make a directory " + path + ": " + ec.message());
  }
  throw ToolError("cannot make a directory beside " + prefix);
}

}  // namespace

PrivateStaging::PrivateStaging(const std::string &besideDir)
    : path_(makePrivateDirectory(besideDir + "/.tarvo-staging-")) {}

PrivateStaging::~PrivateStaging() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PrivateTempFile::PrivateTempFile(const std::string &name) {
  const char *tmp = std::getenv("TMP");
  dir_ = makePrivateDirectory(
      std::string(tmp && *tmp ? tmp : std::filesystem::temp_directory_path().string()) + "/tarvo-");
  path_ = dir_ + "/" + name;
}

PrivateTempFile::~PrivateTempFile() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace tarvo::cli

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tarvo::cli {
namespace {

std::string directoryOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void syncDirectoryOf(const std::string &path) { syncDirectory(directoryOf(path)); }

}  // namespace

void giveNewFileMode(const std::string &file) {
  if (::chmod(file.c_str(), newFileMode()) != 0) {
    throw ToolError("cannot write " + file + ": " + systemError(errno));
  }
}

namespace {

// Copies from -> to through a temporary file beside `to`.
void copyInto(const std::string &from, const std::string &to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw ToolError("cannot read " + from + ": " + systemError(errno));
  std::string temp;
  try {
    temp = makeTempBeside(to);
  } catch (...) {
    ::close(in);
    throw;
  }
  const int out = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  int err = out < 0 ? errno : 0;
  std::vector<char> buf(1 << 20);
  while (err == 0) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
  }
  // The copy reaches stable storage before it takes the place of `to`.
  if (out >= 0 && err == 0 && ::fsync(out) != 0) err = errno;
  if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err == 0 && std::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err == 0) syncDirectoryOf(to);
  if (err != 0) {
    removeQuietly(temp);
    throw ToolError("cannot write " + to + ": " + systemError(err));
  }
}

}  // namespace

bool sameFile(const std::string &a, const std::string &b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool pathExists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::uint64_t fileSize(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string makeTempBeside(const std::string &target) {
  std::string tmpl = directoryOf(target) + "/." + baseName(target) + ".tarvo-XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) throw ToolError("cannot write " + target + ": " + systemError(errno));
  fchmod(fd, newFileMode());
  ::close(fd);
  return tmpl;
}

void syncDirectory(const std::string &dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void syncFiles(const std::vector<std::string> &files, const std::string &what) {
#if defined(__linux__)
  // One file-system sync costs one journal commit; a sync per file costs one each.
  if (files.size() > 1) {
    const int fd = ::open(files.front().c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (synced) return;
  }
#endif
  for (const std::string &file : files) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fsync(fd) != 0) err = errno;
    if (fd >= 0) ::close(fd);
    if (err != 0) throw ToolError("cannot write " + what + ": " + systemError(err));
  }
}

void moveFile(const std::string &from, const std::string &to, DirectorySync sync) {
  if (std::rename(from.c_str(), to.c_str()) == 0) {
    if (sync == DirectorySync::now) syncDirectoryOf(to);
    return;
  }
  const int err = errno;
  if (err != EXDEV) throw ToolError("cannot write " + to + ": " + systemError(err));
  copyInto(from, to);
  removeQuietly(from);
}

std::string writeTargetOf(const std::string &path) {
  std::string current = path;
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(current.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) {
      throw ToolError("cannot follow the link " + path + ": " +
                      systemError(n < 0 ? errno : ENAMETOOLONG));
    }
    const std::string to(buf.data(), static_cast<std::size_t>(n));
    current = to.front() == '/' ? to : directoryOf(current) + "/" + to;
  }
  throw ToolError("cannot follow the link " + path + ": " + systemError(ELOOP));
}

void copyOwnerAndMode(const std::string &like, const std::string &file) {
  struct stat st {};
  if (stat(like.c_str(), &st) != 0) return;  // a new target: the umask's permissions stay
  // Owner first: changing it may clear the set-id bits, which the mode then puts back. A user
  // who may not give the file away keeps at least the group where they belong to it.
  if (chown(file.c_str(), st.st_uid, st.st_gid) != 0) {
    if (chown(file.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Neither can be kept: the file stays the user's own, as any file they write.
    }
  }
  if (chmod(file.c_str(), st.st_mode & 07777) != 0) {
    throw ToolError("cannot write " + like + ": " + systemError(errno));
  }
}

void keepAsBackup(const std::string &path, const std::string &backup) {
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
    throw ToolError("cannot keep the backup " + backup + ": " + systemError(errno));
  }
  if (::link(path.c_str(), backup.c_str()) == 0) return;
  copyInto(path, backup);
}

void copyToStdout(const std::string &path) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw ToolError("cannot read " + path + ": " + systemError(errno));
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(in);
      throw ToolError("cannot read " + path + ": " + systemError(err));
    }
    if (n == 0) break;
    try {
      writeStdout(buf.data(), static_cast<std::size_t>(n));
    } catch (...) {
      ::close(in);
      throw;
    }
  }
  ::close(in);
}

void removeQuietly(const std::string &path) {
  if (!path.empty()) ::unlink(path.c_str());
}

OutputKind outputKindOf(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return OutputKind::missing;
    throw ToolError("cannot write " + path + ": " + systemError(errno));
  }
  if (S_ISREG(st.st_mode)) return OutputKind::file;
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return OutputKind::stream;
  if (S_ISDIR(st.st_mode)) throw ToolError("cannot write " + path + ": it is a directory");
  throw ToolError("cannot write " + path +
                  ": it is neither a regular file nor a character device or FIFO");
}

void copyToStream(const std::string &path, const std::string &out) {
  if (out == "-") {
    copyToStdout(path);
    return;
  }
  // Opened as it is: a device or FIFO is neither made nor truncated.
  const int to = ::open(out.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (to < 0) throw ToolError("cannot write " + out + ": " + systemError(errno));
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int err = in < 0 ? errno : 0;
  std::vector<char> buf(1 << 20);
  while (err == 0) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(to, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) err = errno;
      if (w > 0) done += w;
    }
  }
  if (in >= 0) ::close(in);
  if (::close(to) != 0 && err == 0) err = errno;
  if (err != 0) throw ToolError("cannot write " + out + ": " + systemError(err));
}

namespace {

FileStamp stampOf(const struct stat &st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The process holding the lock, as far as the system tells: the holder also keeps a shared
// POSIX record lock on the file, whose owner F_GETLK reports.
std::string lockHolderOf(int fd) {
  struct flock query {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK && query.l_pid > 0) {
    return "process " + std::to_string(query.l_pid);
  }
  return "another process";
}

}  // namespace

std::optional<FileStamp> fileStampOf(const std::string &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stampOf(st);
}

std::unique_ptr<FileLock> FileLock::take(const std::string &path, bool wait,
                                         const std::function<void(const std::string &)> &waiting) {
  // A writer that held the lock replaced the file by renaming a new one over it: the lock
  // taken on the old file is no lock on the new one, so it is taken again until the path
  // still names the locked file.
  for (int tries = 0; tries < 1000; ++tries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat mine {};
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    // flock() locks belong to this open file, so the engine opening and closing the bank on
    // descriptors of its own cannot drop them (as it would drop a POSIX record lock).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err != EWOULDBLOCK) {
        ::close(fd);
        throw ToolError("cannot lock " + path + ": " + systemError(err));
      }
      const std::string holder = lockHolderOf(fd);
      if (!wait) {
        ::close(fd);
        throw ToolError("cannot edit " + path + ": " + holder +
                        " is writing it (without --no-wait the command waits for it)");
      }
      if (tries == 0) waiting(holder);
      while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          const int lockErr = errno;
          ::close(fd);
          throw ToolError("cannot lock " + path + ": " + systemError(lockErr));
        }
      }
    }
    struct stat now {};
    if (::fstat(fd, &mine) != 0 || ::stat(path.c_str(), &now) != 0 || now.st_dev != mine.st_dev ||
        now.st_ino != mine.st_ino) {
      ::close(fd);
      continue;
    }
    // Only to tell others who holds the lock: a failure here costs that and nothing else.
    struct flock shown {};
    shown.l_type = F_RDLCK;
    shown.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_SETLK, &shown);
    return std::unique_ptr<FileLock>(new FileLock(fd, path, stampOf(mine)));
  }
  throw ToolError("cannot lock " + path + ": it is replaced again and again");
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }

void FileLock::releaseForReplace() {}

}  // namespace tarvo::cli
#endif
