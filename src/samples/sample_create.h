// Making a sample in a bank: placing a new record in the sample list, recording a sample data
// file as belonging to the bank, and copying a sample of one bank into another (the imports
// between banks and the instrument and preset imports share this).
#pragma once

#include <cstdint>

#include "model/display_name.h"
#include "model/records.h"

namespace tarvo {

// The first ROM sample of the bank (from the head of the list up to and including lastRomSmpl)
// whose start is `start`; null when there is none.
[[nodiscard]] SFSmpl *romSampleAtStart(const SFBank *bank, std::uint32_t start);

// Links a RAM sample right after lastRomSmpl, or at the head of the list when the bank has no
// ROM sample, so that the ROM samples stay first.
void sampleLinkAfterRom(SFBank *bank, SFSmpl *sample);

// Puts a node holding a heap copy of `path` at the head of the bank's tempFiles, so the file is
// removed after the next save or when the bank is released. 11 when memory runs out; nothing is
// changed then.
[[nodiscard]] SFErr bankTempFileAdd(SFBank *bank, const char *path);

// Undoes bankTempFileAdd for a file that nothing uses any more: removes the file from the disk
// and the first node holding `path` from tempFiles. Nothing happens when no node holds it.
void bankTempFileDiscard(SFBank *bank, const char *path);

// Copies the sample `src` of `srcBank` into `dst`:
// - a ROM sample is shared when `dst` already has a ROM sample with the same start (that sample
//   is returned and *outCreated is false); otherwise a copy of its header, keeping its own name,
//   goes at the head of the list and becomes lastRomSmpl when `dst` had no ROM sample;
// - any other sample has its points (this one sample's, whatever the bank's pairMode) extracted
//   into a new sample data file recorded in dst's tempFiles; the record, a copy of the header
//   named `name`, is linked after lastRomSmpl.
// The copy has no partner, use count 0 and copy number `copyNum` (0 for a ROM sample), and is in
// no device. Names are not checked. 600 when `src` is not in srcBank's list (checked first); 11
// when memory runs out (for the record, the tempFiles node or dst's sample name tables); the
// file codes of the extraction (3, 2, 4). On failure `dst`, its tables and the disk are as they
// were.
[[nodiscard]] SFErr sampleCreate(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                 const char name[kNameSize], SFSmpl **outSample, bool *outCreated,
                                 std::uint32_t copyNum = 0);

}  // namespace tarvo
