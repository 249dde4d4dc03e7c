// Forming display names from stored names and copy numbers, and comparing names.
#include "model/display_name.h"

#include <cstring>

namespace tarvo {

// Handles names as fixed 20-byte fields in which a full-length name has no terminating zero, so
// the loops stop at kNameSize as well as at a zero.
int nameLength(const char name[kNameSize]) {
  int len = 0;
  while (len < kNameSize && name[len] != '\0') ++len;
  return len;
}

bool formDisplayName(const char stored[kNameSize], std::uint32_t copyNum, char out[kNameSize]) {
  std::memcpy(out, stored, kNameSize);
  if (copyNum == 0) return true;
  if (copyNum > kMaxCopyNum) return false;
  char digits[3];
  int n = 0;
  // Digits come out lowest first, and three places suffice because larger numbers were refused
  // above.
  for (std::uint32_t v = copyNum; v != 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  const int len = nameLength(stored);
  // A 5-character name with copy 12 gets its digits at 5; a 19-character one gets them at 18,
  // losing its last character.
  int at = len + n <= kNameSize - 1 ? len : kNameSize - n;
  for (int i = n - 1; i >= 0; --i) out[at++] = digits[i];
  if (at < kNameSize) out[at] = '\0';
  return true;
}

bool displayNameClashes(const char stored[kNameSize], std::uint32_t copyNum,
                        const char name[kNameSize]) {
  char shown[kNameSize];
  if (!formDisplayName(stored, copyNum, shown)) return true;
  return namesEqual(shown, name);
}

bool namesEqual(const char a[kNameSize], const char b[kNameSize]) {
  for (int i = 0; i < kNameSize; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace tarvo
