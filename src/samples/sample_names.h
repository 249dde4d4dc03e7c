// Naming samples that come into a bank: a free copy number for a mono sample, and a free base
// name for a stereo pair whose halves are called base(L) and base(R).
#pragma once

#include <cstdint>

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// True when `name` equals the display name of a sample of the bank other than `ignore` (which
// may be null). A sample whose display name cannot be formed (copy number above 999) is
// compared by its stored name.
[[nodiscard]] bool sampleNameShown(const SFBank *bank, const char name[kNameSize],
                                   const SFSmpl *ignore = nullptr);

// Finds a copy number under which `name` is free in the bank: when `name` itself shows on no
// sample, *copyNum is left as it is and the result is 0; otherwise *copyNum is raised by one
// until `name` with it appended shows on none (0), or until it passes 999 (1, *copyNum keeps
// the value reached). `ignore` is left out of the comparison (a sample being named).
// A search from 0 without `ignore` takes constant time however often the name was numbered
// before: it starts from the copy-number hint of the bank's sample name table.
[[nodiscard]] SFErr sampleUniqueCopyNum(SFBank *bank, const char name[kNameSize],
                                        std::uint32_t *copyNum, const SFSmpl *ignore = nullptr);

// A stereo pair's names, each a full 20-byte field.
struct StereoNames {
  char left[kNameSize];   // base + "(L)"; no terminator when the base has 17 characters
  char right[kNameSize];  // base + "(R)"
};

// The base is `name` up to its first zero byte, without a final "(L)" or "(R)", cut to 17
// characters. While a sample of the bank is stored as base(L) or base(R) (copy numbers do not
// count), the base changes: a digit run is started by appending 1 (at 17 characters the last
// character becomes 1) and then counted up in decimal; when the run is all nines it grows by a
// leading 1, or at 17 characters takes over the character before it (Piano, Piano1 ... Piano9,
// Piano10; Piano3 goes Piano31). Digits the name had before are not part of the run.
void sampleStereoNames(const SFBank *bank, const char name[kNameSize], StereoNames *out);

}  // namespace tarvo
