// Whether two paths name the same file, decided by the file system rather than by the spelling
// of the paths; file stamps.
#include <sys/stat.h>

#include "platform/files.h"

namespace tarvo::platform {

bool sameExistingFile(const char *a, const char *b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

int stampFrom(int rc, const struct stat &st, FileStamp *out) {
  *out = FileStamp{};
  if (rc != 0) return 1;
  out->device = static_cast<std::uint64_t>(st.st_dev);
  out->inode = static_cast<std::uint64_t>(st.st_ino);
  out->size = static_cast<std::uint64_t>(st.st_size);
  out->modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  out->modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  out->known = 1;
  return 0;
}

}  // namespace

int fileStampOf(FileHandle h, FileStamp *out) {
  struct stat st {};
  return stampFrom(::fstat(h, &st), st, out);
}

int fileStampAt(const char *path, FileStamp *out) {
  struct stat st {};
  return stampFrom(::stat(path, &st), st, out);
}

}  // namespace tarvo::platform
