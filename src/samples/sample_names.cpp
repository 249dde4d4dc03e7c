// Free names for samples brought into a bank.
#include "samples/sample_names.h"

#include <cstring>

#include "model/name_index.h"

namespace tarvo {
namespace {

constexpr int kBaseMax = 17;  // the base leaves room for "(L)" within the 20-byte field

void composeName(const char *base, int len, char marker, char out[kNameSize]) {
  std::memset(out, 0, kNameSize);
  std::memcpy(out, base, static_cast<std::size_t>(len));
  out[len] = '(';
  out[len + 1] = marker;
  out[len + 2] = ')';
}

bool storedNameUsed(const SFBank *bank, const char name[kNameSize]) {
  if (indexUsable<SmplStoredNameKey>(bank))
    return indexFind<SmplStoredNameKey>(bank, name) != nullptr;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (namesEqual(s->shdr.name, name)) return true;
  }
  return false;
}

}  // namespace

bool sampleNameShown(const SFBank *bank, const char name[kNameSize], const SFSmpl *ignore) {
  if (indexUsable<SmplShownNameKey>(bank)) {
    return indexFind<SmplShownNameKey>(bank, name, ignore) != nullptr;
  }
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s == ignore) continue;
    char shown[kNameSize];
    // formDisplayName leaves the stored name in `shown` when the copy number is too large.
    (void)formDisplayName(s->shdr.name, s->copyNum, shown);
    if (namesEqual(shown, name)) return true;
  }
  return false;
}

SFErr sampleUniqueCopyNum(SFBank *bank, const char name[kNameSize], std::uint32_t *copyNum,
                          const SFSmpl *ignore) {
  if (!sampleNameShown(bank, name, ignore)) return SF_OK;
  // A search from 1 over every sample may start where the last one of this name ended (the
  // numbers below were all shown then, and still are); it notes where it ends in turn.
  const bool hinted = *copyNum == 0 && ignore == nullptr;
  if (hinted) {
    const std::uint32_t hint = copyHintFind<SmplShownNameKey>(bank, name);
    if (hint > 1) *copyNum = hint - 1;
  }
  for (;;) {
    ++*copyNum;
    char candidate[kNameSize];
    const bool formed = formDisplayName(name, *copyNum, candidate);  // false above 999
    if (formed && sampleNameShown(bank, candidate, ignore)) continue;
    if (hinted) copyHintNote<SmplShownNameKey>(bank, name, *copyNum);
    return formed ? SF_OK : SF_ERR_FAILED;
  }
}

void sampleStereoNames(const SFBank *bank, const char name[kNameSize], StereoNames *out) {
  char base[kNameSize];
  int len = nameLength(name);
  std::memcpy(base, name, static_cast<std::size_t>(len));
  if (len >= 3 && base[len - 3] == '(' && (base[len - 2] == 'L' || base[len - 2] == 'R') &&
      base[len - 1] == ')') {
    len -= 3;
  }
  if (len > kBaseMax) len = kBaseMax;

  int runStart = -1;  // first character of the digit run; -1 before the first change
  for (;;) {
    composeName(base, len, 'L', out->left);
    composeName(base, len, 'R', out->right);
    if (!storedNameUsed(bank, out->left) && !storedNameUsed(bank, out->right)) return;
    if (runStart < 0) {
      if (len == kBaseMax) {
        base[len - 1] = '1';
      } else {
        base[len++] = '1';
      }
      runStart = len - 1;
      continue;
    }
    // Count the run up in decimal; a carry out of the run puts a 1 in front of it.
    int at = len - 1;
    while (at >= runStart && base[at] == '9') base[at--] = '0';
    if (at >= runStart) {
      ++base[at];
      continue;
    }
    if (len < kBaseMax) {
      std::memmove(base + runStart + 1, base + runStart, static_cast<std::size_t>(len - runStart));
      base[runStart] = '1';
      ++len;
    } else if (runStart > 0) {
      base[--runStart] = '1';
    } else {
      // A run of all 17 characters has no room left; every such name would need its own sample,
      // far more than a bank can hold, so this is never reached with a real list.
      return;
    }
  }
}

}  // namespace tarvo
