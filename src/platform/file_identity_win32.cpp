// Whether two paths name the same file, decided by the file system (volume serial number and
// file index) rather than by the spelling of the paths.
#include <windows.h>

#include "platform/files.h"

namespace tarvo::platform {
namespace {

bool identify(const char *path, BY_HANDLE_FILE_INFORMATION *info) {
  // Access 0 is enough to query attributes and does not ask to read the data; the backup flag lets
  // a directory be opened as well.
  const HANDLE h = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(h, info) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace

bool sameExistingFile(const char *a, const char *b) {
  BY_HANDLE_FILE_INFORMATION ia;
  BY_HANDLE_FILE_INFORMATION ib;
  if (!identify(a, &ia) || !identify(b, &ib)) return false;
  // A file index is unique only within its volume, so the serial number must match too.
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

namespace {

// Clears the stamp first, so a failure leaves known at 0; info is not read then, as the callers
// leave it uninitialised.
int stampFrom(bool ok, const BY_HANDLE_FILE_INFORMATION &info, FileStamp *out) {
  *out = FileStamp{};
  if (!ok) return 1;
  out->device = info.dwVolumeSerialNumber;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
  out->inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  out->size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const std::uint64_t written = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime;  // 100 ns units
  // 10,000,000 units make a second: 25,000,003 units give 2 seconds and 500,000,300 nanoseconds.
  out->modifiedSeconds = static_cast<std::int64_t>(written / 10000000u);
  out->modifiedNanoseconds = static_cast<std::int64_t>(written % 10000000u) * 100;
  out->known = 1;
  return 0;
}

}  // namespace

int fileStampOf(FileHandle h, FileStamp *out) {
  BY_HANDLE_FILE_INFORMATION info;
  // The descriptor is the handle's value.
  const HANDLE handle =
      reinterpret_cast<HANDLE>(static_cast<INT_PTR>(h));  // NOLINT(performance-no-int-to-ptr)
  // info goes by reference, so stampFrom sees the filled structure whichever argument is evaluated
  // first.
  return stampFrom(::GetFileInformationByHandle(handle, &info) != 0, info, out);
}

int fileStampAt(const char *path, FileStamp *out) {
  BY_HANDLE_FILE_INFORMATION info;
  return stampFrom(identify(path, &info), info, out);
}

}  // namespace tarvo::platform
