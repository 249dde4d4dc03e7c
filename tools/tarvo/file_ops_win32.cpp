// File work for save, new and extract on Windows: file identity by volume and file index, new
// files made exclusively under random names, MoveFileEx to put a file in place, hard links
// for backups where the volume allows them. Windows has no symbolic links the tool follows, no
// owners or permission bits to copy (the read-only attribute is kept).
#if defined(_WIN32)
#include "file_ops.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <random>
#include <vector>

#include "errors.h"
#include "text.h"

namespace tarvo::cli {
namespace {

std::string lastErrorText() { return format("Windows error %lu", ::GetLastError()); }

std::string directoryOf(const std::string &path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string baseName(const std::string &path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Volume serial and file index of an existing file.
bool identity(const std::string &path, BY_HANDLE_FILE_INFORMATION *info) {
  HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(h, info) != 0;
  ::CloseHandle(h);
  return ok;
}

// Copies from -> to through a temporary file beside `to`, flushed before it takes the place.
void copyInto(const std::string &from, const std::string &to) {
  const std::string temp = makeTempBeside(to);
  const bool copied = ::CopyFileA(from.c_str(), temp.c_str(), FALSE) != 0;
  bool flushed = false;
  if (copied) {
    HANDLE h = ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      flushed = ::FlushFileBuffers(h) != 0;
      ::CloseHandle(h);
    }
  }
  if (!copied || !flushed ||
      ::MoveFileExA(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
          0) {
    const std::string why = lastErrorText();
    removeQuietly(temp);
    throw ToolError("cannot write " + to + ": " + why);
  }
}

}  // namespace

bool sameFile(const std::string &a, const std::string &b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  return identity(a, &x) && identity(b, &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool pathExists(const std::string &path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::uint64_t fileSize(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) == 0) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string makeTempBeside(const std::string &target) {
  std::random_device random;
  const std::string stem = directoryOf(target) + "\\." + baseName(target) + ".tarvo-";
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = stem + format("%08x", static_cast<unsigned>(random()));
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return name;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  throw ToolError("cannot write " + target + ": " + lastErrorText());
}

void syncFiles(const std::vector<std::string> &files, const std::string &what) {
  for (const std::string &file : files) {
    HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(h) != 0;
    const std::string why = flushed ? std::string() : lastErrorText();
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!flushed) throw ToolError("cannot write " + what + ": " + why);
  }
}

// NTFS journals its directory changes; a rename needs no separate sync of its directory.
void syncDirectory(const std::string &) {}

void moveFile(const std::string &from, const std::string &to, DirectorySync) {
  // `from` has been flushed by the engine or by syncFiles. Across volumes MoveFileEx copies;
  // the copy is flushed by MOVEFILE_WRITE_THROUGH.
  if (::MoveFileExA(from.c_str(), to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) !=
      0) {
    return;
  }
  throw ToolError("cannot write " + to + ": " + lastErrorText());
}

std::string writeTargetOf(const std::string &path) { return path; }

// Windows files have no permission bits; a new file is writable as every new file is.
void giveNewFileMode(const std::string &) {}

OutputKind outputKindOf(const std::string &path) {
  const DWORD attrs = ::GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return OutputKind::missing;
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw ToolError("cannot write " + path + ": it is a directory");
  }
  return OutputKind::file;
}

namespace {

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION &info) {
  return FileStamp{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime)};
}

// The lock is one byte far past any data, so that it keeps no reader of the bank from its bytes
// (Windows byte-range locks are mandatory).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

std::optional<FileStamp> fileStampOf(const std::string &path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!identity(path, &info)) return std::nullopt;
  return stampOf(info);
}

std::unique_ptr<FileLock> FileLock::take(const std::string &path, bool wait,
                                         const std::function<void(const std::string &)> &waiting) {
  for (int tries = 0; tries < 1000; ++tries) {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
      if (::GetLastError() != ERROR_LOCK_VIOLATION) {
        const std::string why = lastErrorText();
        ::CloseHandle(h);
        throw ToolError("cannot lock " + path + ": " + why);
      }
      if (!wait) {
        ::CloseHandle(h);
        throw ToolError("cannot edit " + path +
                        ": another process is writing it (without --no-wait the command waits "
                        "for it)");
      }
      if (tries == 0) waiting("another process");
      if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) == 0) {
        const std::string why = lastErrorText();
        ::CloseHandle(h);
        throw ToolError("cannot lock " + path + ": " + why);
      }
    }
    BY_HANDLE_FILE_INFORMATION mine{}, now{};
    if (::GetFileInformationByHandle(h, &mine) == 0 || !identity(path, &now) ||
        mine.dwVolumeSerialNumber != now.dwVolumeSerialNumber ||
        mine.nFileIndexHigh != now.nFileIndexHigh || mine.nFileIndexLow != now.nFileIndexLow) {
      ::CloseHandle(h);  // replaced while this run waited: lock the new file
      continue;
    }
    return std::unique_ptr<FileLock>(
        new FileLock(reinterpret_cast<std::intptr_t>(h), path, stampOf(mine)));
  }
  throw ToolError("cannot lock " + path + ": it is replaced again and again");
}

FileLock::~FileLock() {
  if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void FileLock::releaseForReplace() {
  if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = 0;
}

// Only "-" is a stream here (outputKindOf finds no devices).
void copyToStream(const std::string &path, const std::string &) { copyToStdout(path); }

void copyOwnerAndMode(const std::string &like, const std::string &file) {
  const DWORD attrs = ::GetFileAttributesA(like.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY) == 0) return;
  const DWORD mine = ::GetFileAttributesA(file.c_str());
  if (mine == INVALID_FILE_ATTRIBUTES ||
      ::SetFileAttributesA(file.c_str(), mine | FILE_ATTRIBUTE_READONLY) == 0) {
    throw ToolError("cannot write " + like + ": " + lastErrorText());
  }
}

void keepAsBackup(const std::string &path, const std::string &backup) {
  if (::DeleteFileA(backup.c_str()) == 0 && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw ToolError("cannot keep the backup " + backup + ": " + lastErrorText());
  }
  if (::CreateHardLinkA(backup.c_str(), path.c_str(), nullptr) != 0) return;
  copyInto(path, backup);
}

void copyToStdout(const std::string &path) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) throw ToolError("cannot read " + path + ": " + lastErrorText());
  std::vector<char> buf(1 << 20);
  std::size_t n = 0;
  try {
    while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) writeStdout(buf.data(), n);
  } catch (...) {
    std::fclose(in);
    throw;
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) throw ToolError("cannot read " + path);
}

void removeQuietly(const std::string &path) {
  if (!path.empty()) (void)::DeleteFileA(path.c_str());
}

}  // namespace tarvo::cli
#endif
