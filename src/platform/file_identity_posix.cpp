// Whether two paths name the same file, decided by the file system rather than by the spelling
// of the paths.
#include <sys/stat.h>

#include "platform/files.h"

namespace tarvo::platform {

bool sameExistingFile(const char *a, const char *b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tarvo::platform
