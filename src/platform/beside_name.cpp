// Names of the files written beside a file they replace (temporary save and export files,
// backups), made from the file's own name.
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace tarvo::platform {
namespace {

std::size_t fileNameStart(const char *path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  }
  return start;
}

}  // namespace

bool besideName(const char *path, const char *extension, bool tilde, unsigned attempt,
                char out[kPathSize]) {
  out[0] = '\0';
  const std::size_t length = strnlen(path, kPathSize);
  if (length >= kPathSize) return false;
  const std::size_t nameStart = fileNameStart(path);
  if (path[nameStart] == '\0') return false;
  const char *dot = std::strchr(path + nameStart, '.');
  const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - path) : length;
  char number[16] = "";
  if (attempt != 0) (void)std::snprintf(number, sizeof number, "%u", attempt);
  const std::size_t numberLength = std::strlen(number);
  const std::size_t extLength = std::strlen(extension);
  if (stem + numberLength + 1 + extLength + 1 > kPathSize) return false;
  std::memcpy(out, path, stem);
  std::memcpy(out + stem, number, numberLength);
  out[stem + numberLength] = '.';
  std::memcpy(out + stem + numberLength + 1, extension, extLength + 1);
  if (tilde && stem == nameStart && attempt != 0) {
    // A file name that begins with its '.': the '~' goes before the number, which it would
    // otherwise replace.
    if (stem + 1 + numberLength + 1 + extLength + 1 > kPathSize) {
      out[0] = '\0';
      return false;
    }
    std::memmove(out + stem + 1, out + stem, numberLength + 1 + extLength + 1);
  }
  if (tilde) out[nameStart] = '~';
  return true;
}

}  // namespace tarvo::platform
