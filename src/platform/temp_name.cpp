// Temporary files: <dir>/~SF2<n>, where n comes from a process-wide counter, created
// exclusively.
//
// The directory is TMP when it names a directory. Without it the engine falls back to its own
// MORLAN2 directory at the root of the temporary file system, then to that root itself, then to
// the current directory. On a file system without drives the root is the system's temporary
// directory (/tmp), which an ordinary user can write to; on Windows it is the root of the
// system drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_os.h"

namespace tarvo::platform {
namespace {

constexpr const char *kPrefix = "~SF2";
// Numbers tried for one name before giving up: far more than the names one process holds, so
// that only a directory crowded with such names fails. The counter itself goes on past 9999 with
// more digits (a process may hold more than 10,000 unsaved imports), up to the largest 32-bit
// value, after which it starts again at 0.
constexpr unsigned kTriesPerName = 100000;
constexpr std::size_t kMostDigits = 10;  // 4294967295

std::uint32_t g_counter = 0;
const char *g_tempRoot = nullptr;  // null: the system's default root

bool endsInSeparator(const char *path, std::size_t len) {
  return len != 0 && (path[len - 1] == '/' || path[len - 1] == '\\');
}

// The chosen directory, malloc'ed; null when memory runs out.
char *chooseDirectory() {
  const char *tmp = std::getenv("TMP");
  if (tmp != nullptr && *tmp != '\0' && isDirectory(tmp)) return strdup(tmp);
  const char *root = g_tempRoot != nullptr ? g_tempRoot : os::defaultTempRoot();
  const std::size_t rootLen = std::strlen(root);
  const std::size_t ownSize = rootLen + sizeof "/MORLAN2";
  char *own = static_cast<char *>(std::malloc(ownSize));
  if (own == nullptr) return nullptr;
  const char separator[2] = {endsInSeparator(root, rootLen) ? '\0' : os::kPathSeparator, '\0'};
  (void)std::snprintf(own, ownSize, "%s%sMORLAN2", root, separator);
  if (isDirectory(own)) return own;
  std::free(own);
  if (isDirectory(root)) return strdup(root);
  return strdup(".");
}

}  // namespace

void tempRootSet(const char *root) { g_tempRoot = root; }

void tempCounterSet(std::uint32_t next) { g_counter = next; }

int tempFileCreate(char **out, FileHandle *file) {
  *out = nullptr;
  *file = kNoFile;
  char *dir = chooseDirectory();
  if (dir == nullptr) return 1;
  const std::size_t dirLen = std::strlen(dir);
  const char separator[2] = {endsInSeparator(dir, dirLen) ? '\0' : os::kPathSeparator, '\0'};
  // Directory, separator, prefix, the digits, terminator.
  const std::size_t capacity = dirLen + 1 + std::strlen(kPrefix) + kMostDigits + 1;
  char *name = static_cast<char *>(std::malloc(capacity));
  if (name == nullptr) {
    std::free(dir);
    return 1;
  }
  int result = 1;
  for (unsigned tries = 0; tries < kTriesPerName; ++tries) {
    const std::uint32_t number = g_counter++;
    (void)std::snprintf(name, capacity, "%s%s%s%lu", dir, separator, kPrefix,
                        static_cast<unsigned long>(number));
    // The name is taken by creating the file: testing for it first and creating it afterwards
    // would let another process take the same name in between.
    result = fileCreateNew(name, file, true);
    if (result != kFileTaken) break;
  }
  std::free(dir);
  if (result != 0) {
    std::free(name);
    return 1;
  }
  *out = name;
  return 0;
}

}  // namespace tarvo::platform
