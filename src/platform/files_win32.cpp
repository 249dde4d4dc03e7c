// File services over Win32 file handles. A handle is kept in the engine's 32-bit file field:
// Win32 handles are 32-bit values on every Windows, and INVALID_HANDLE_VALUE is -1, the engine's
// "no file". Files are opened with every sharing mode, so that a file the engine holds open (a
// bank's source) can still be renamed to its backup name or replaced, as on POSIX systems.
#include <windows.h>

#include <cstring>

#include "platform/files.h"
#include "platform/files_os.h"
#include "platform/write_buffer.h"

namespace tarvo::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor is the value of its Win32 handle.
HANDLE toWin(FileHandle h) {
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(h));  // NOLINT(performance-no-int-to-ptr)
}
FileHandle fromWin(HANDLE h) { return static_cast<FileHandle>(reinterpret_cast<INT_PTR>(h)); }

bool openWith(const char *path, DWORD access, DWORD disposition, FileHandle *out) {
  const HANDLE h =
      ::CreateFileA(path, access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  *out = fromWin(h);
  return true;
}

}  // namespace

bool writeAll(FileHandle h, const void *buffer, std::uint32_t count) {
  const auto *p = static_cast<const unsigned char *>(buffer);
  while (count > 0) {
    DWORD written = 0;
    if (!::WriteFile(toWin(h), p, count, &written, nullptr) || written == 0) return false;
    p += written;
    count -= written;
  }
  return true;
}

namespace os {

bool readAll(FileHandle h, void *buffer, std::uint32_t count) {
  auto *p = static_cast<unsigned char *>(buffer);
  while (count > 0) {
    DWORD got = 0;
    if (!::ReadFile(toWin(h), p, count, &got, nullptr) || got == 0) return false;
    p += got;
    count -= got;
  }
  return true;
}

bool readAt(FileHandle h, std::uint32_t offset, void *buffer, std::uint32_t count) {
  return seek(h, offset) && readAll(h, buffer, count);
}

bool openRead(const char *path, FileHandle *out) {
  if (!openWith(path, GENERIC_READ, OPEN_EXISTING, out)) return false;
  // Only files on disk are read: a device, a pipe or a console is refused at once.
  if (::GetFileType(toWin(*out)) != FILE_TYPE_DISK) {
    ::CloseHandle(toWin(*out));
    *out = kNoFile;
    return false;
  }
  return true;
}

bool create(const char *path, FileHandle *out) {
  return openWith(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, out);
}

int createNew(const char *path, FileHandle *out, bool /*privateFile*/) {
  // A new file gets the default security of its directory: in the user's temporary directory
  // that is the user's own.
  if (openWith(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, out)) return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
      ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    return kFileTaken;
  }
  return 1;
}

bool close(FileHandle h) { return ::CloseHandle(toWin(h)) != 0; }

bool seek(FileHandle h, std::uint32_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return ::SetFilePointerEx(toWin(h), to, nullptr, FILE_BEGIN) != 0;
}

bool tell(FileHandle h, std::uint64_t *pos) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER at;
  if (!::SetFilePointerEx(toWin(h), zero, &at, FILE_CURRENT)) return false;
  *pos = static_cast<std::uint64_t>(at.QuadPart);
  return true;
}

bool length(FileHandle h, std::uint64_t *length) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(toWin(h), &size)) return false;
  *length = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

bool sync(FileHandle h) { return ::FlushFileBuffers(toWin(h)) != 0; }
// Windows has no call that starts the write-back of a file without waiting for it.
void startWriteBack(FileHandle) {}

// Win32 has no copy between two open files inside the system; the caller copies through its
// buffer.
std::int64_t copyRange(FileHandle, FileHandle, std::uint32_t) { return -1; }

// SetEndOfFile leaves the bytes past the old end undefined: the caller writes the zeros.
bool extendWithZeros(FileHandle, std::uint64_t) { return false; }

bool remove(const char *path) { return ::DeleteFileA(path) != 0; }

bool rename(const char *oldPath, const char *newPath) {
  return ::MoveFileExA(oldPath, newPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

int link(const char *existing, const char *newPath) {
  if (::CreateHardLinkA(newPath, existing, nullptr)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? kFileTaken : 1;
}

const char *defaultTempRoot() {
  // The root of the drive Windows is installed on ("C:\").
  static char root[4] = "C:\\";
  char windows[MAX_PATH];
  const UINT n = ::GetSystemWindowsDirectoryA(windows, MAX_PATH);
  if (n >= 2 && n < MAX_PATH && windows[1] == ':') root[0] = windows[0];
  return root;
}

}  // namespace os

int fileMakeWritable(const char *path) {
  const DWORD attrs = ::GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return 1;
  if ((attrs & FILE_ATTRIBUTE_READONLY) == 0) return 0;
  return ::SetFileAttributesA(path, attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) ? 0 : 1;
}

bool fileExists(const char *path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool isDirectory(const char *path) {
  const DWORD attrs = ::GetFileAttributesA(path);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// NTFS journals its directory entries: a rename is as durable as the system makes it, and
// there is no handle to sync a directory through.
int fileSyncDirectoryOf(const char * /*path*/) { return 0; }

// Windows files have no permission bits; a new file takes the security of its directory.
int fileCopyMode(FileHandle /*h*/, const char * /*like*/) { return 0; }

namespace {

// The guard's lock lies far past any file's data, so that the byte-range lock (which Windows
// enforces on other handles) never stands in the way of the file's own reads and writes.
bool lockGuardRange(HANDLE h, DWORD *error) {
  OVERLAPPED at = {};
  at.OffsetHigh = 0x40000000;
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return true;
  }
  *error = ::GetLastError();
  return false;
}

HANDLE openForGuard(const char *path) {
  return ::CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

int fileGuardTake(const char *path, FileHandle *guard) {
  *guard = kNoFile;
  const HANDLE h = openForGuard(path);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kFileTaken : 1;
  DWORD error = 0;
  if (!lockGuardRange(h, &error)) {
    ::CloseHandle(h);
    return error == ERROR_LOCK_VIOLATION ? kFileTaken : 1;
  }
  *guard = fromWin(h);
  return 0;
}

void fileGuardRelease(FileHandle *guard) {
  if (*guard != kNoFile) (void)::CloseHandle(toWin(*guard));
  *guard = kNoFile;
}

bool fileRemoveLeftover(const char *path) {
  const DWORD attrs = ::GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES ||
      (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) !=
          0) {
    return false;
  }
  const HANDLE h = openForGuard(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool removed = false;
  DWORD error = 0;
  LARGE_INTEGER size;
  unsigned char head[12] = {};
  if (lockGuardRange(h, &error) && ::GetFileSizeEx(h, &size)) {
    const auto length = static_cast<std::uint64_t>(size.QuadPart);
    DWORD got = 0;
    const DWORD wanted = length < sizeof head ? static_cast<DWORD>(length) : 12;
    if ((wanted == 0 || (::ReadFile(h, head, wanted, &got, nullptr) && got == wanted)) &&
        os::isUnfinishedOutput(head, length)) {
      removed = ::DeleteFileA(path) != 0;
    }
  }
  ::CloseHandle(h);
  return removed;
}

bool isRegularFile(const char *path) {
  const DWORD attrs = ::GetFileAttributesA(path);
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Links on Windows are rare and need privileges to make; a path is written as it is named.
int fileFinalTarget(const char *path, char out[kPathSize]) {
  const std::size_t length = strnlen(path, kPathSize);
  if (length >= kPathSize) return 1;
  std::memcpy(out, path, length + 1);
  return 0;
}

}  // namespace tarvo::platform
