// The temporary save file name, the backup name and the path comparison of a save.
#include "writer/save_names.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace tarvo {
namespace {

constexpr std::size_t kLongestCompared = 256;  // characters compared before giving up

std::size_t fileNameStart(const char *path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  }
  return start;
}

// The path up to the file name's first '.' (or its end when it has none), the attempt number
// when it is not 0, then '.' and `extension`.
bool derivedName(const char *path, const char *extension, bool tilde, unsigned attempt,
                 char out[kSaveNameSize]) {
  out[0] = '\0';
  const std::size_t length = strnlen(path, kSaveNameSize);
  if (length >= kSaveNameSize) return false;
  const std::size_t nameStart = fileNameStart(path);
  if (path[nameStart] == '\0') return false;
  const char *dot = std::strchr(path + nameStart, '.');
  const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - path) : length;
  char number[16] = "";
  if (attempt != 0) (void)std::snprintf(number, sizeof number, "%u", attempt);
  const std::size_t numberLength = std::strlen(number);
  const std::size_t extLength = std::strlen(extension);
  if (stem + numberLength + 1 + extLength + 1 > kSaveNameSize) return false;
  std::memcpy(out, path, stem);
  std::memcpy(out + stem, number, numberLength);
  out[stem + numberLength] = '.';
  std::memcpy(out + stem + numberLength + 1, extension, extLength + 1);
  if (tilde && stem == nameStart && attempt != 0) {
    // A file name that begins with its '.': the '~' goes before the number, which it would
    // otherwise replace.
    if (stem + 1 + numberLength + 1 + extLength + 1 > kSaveNameSize) return false;
    std::memmove(out + stem + 1, out + stem, numberLength + 1 + extLength + 1);
  }
  if (tilde) out[nameStart] = '~';
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool onlyBlanks(const char *rest, std::size_t at) {
  for (; rest[0] != '\0'; ++rest, ++at) {
    if (at >= kLongestCompared) return false;
    if (rest[0] != ' ' && rest[0] != '\t') return false;
  }
  return true;
}

}  // namespace

bool tempSaveName(const char *path, unsigned attempt, char out[kSaveNameSize]) {
  return derivedName(path, "tmp", true, attempt, out);
}

bool backupName(const char *path, char out[kSaveNameSize]) {
  return derivedName(path, "bak", false, 0, out);
}

bool pathsName(const char *a, const char *b) {
  for (std::size_t i = 0;; ++i) {
    if (i >= kLongestCompared) return false;
    if (a[i] == '\0') return onlyBlanks(b + i, i);
    if (b[i] == '\0') return onlyBlanks(a + i, i);
    if (lower(a[i]) != lower(b[i])) return false;
  }
}

bool saveTargetIsSource(const char *srcPath, const char *target) {
  if (platform::sameExistingFile(srcPath, target)) return true;
  if (!platform::fileExists(target) || platform::fileExists(srcPath)) return false;
  return pathsName(srcPath, target);
}

}  // namespace tarvo
