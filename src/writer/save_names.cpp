// The temporary save file name, the backup name and the path comparison of a save.
#include "writer/save_names.h"

#include <cstring>

#include "platform/files.h"

namespace tarvo {
namespace {

constexpr std::size_t kLongestCompared = 256;  // characters compared before giving up

// Folds only ASCII A to Z, whatever the locale, so other bytes such as accented letters must match
// exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `at` is the index of `rest` within its whole path, so the limit counts from the path's start and
// not from the tail.
bool onlyBlanks(const char *rest, std::size_t at) {
  for (; rest[0] != '\0'; ++rest, ++at) {
    if (at >= kLongestCompared) return false;
    if (rest[0] != ' ' && rest[0] != '\t') return false;
  }
  return true;
}

}  // namespace

bool tempSaveName(const char *path, unsigned attempt, char out[kSaveNameSize]) {
  return platform::besideName(path, "tmp", true, attempt, out);
}

bool backupName(const char *path, char out[kSaveNameSize]) {
  return platform::besideName(path, "bak", false, 0, out);
}

bool pathsName(const char *a, const char *b) {
  for (std::size_t i = 0;; ++i) {
    if (i >= kLongestCompared) return false;
    // "x.sf2" against "x.sf2  " gets here at i = 5 and passes on the two spaces; when both end
    // together the tail is empty and passes at once.
    if (a[i] == '\0') return onlyBlanks(b + i, i);
    if (b[i] == '\0') return onlyBlanks(a + i, i);
    if (lower(a[i]) != lower(b[i])) return false;
  }
}

bool saveTargetIsSource(const char *srcPath, const char *target) {
  if (platform::sameExistingFile(srcPath, target)) return true;
  // Two existing but different files stop here, so their names are never compared.
  if (!platform::fileExists(target) || platform::fileExists(srcPath)) return false;
  return pathsName(srcPath, target);
}

}  // namespace tarvo
