// Whether two samples hold the same data: the test that stops an import when the destination
// already has the sample. It compares header values and then probes the 16-bit words of both
// data streams, so it reads at most 100 words of each sample.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "samples/sample_reader.h"

namespace tarvo {

// Reads the 16-bit little-endian word that begins `byteOffset` bytes after the start of the
// sample's data stream (the data position of an open reader: the first byte of the smpl words
// of a source-file sample, the first data byte of a sample data file). The word must lie within
// the points the reader covers. False on a failed seek or read, or when the word lies outside.
[[nodiscard]] bool sampleReadWordAt(const SampleReader *reader, std::uint32_t byteOffset,
                                    std::uint16_t *word);

// True when `a` (a sample of bankA) and `b` (of bankB) are duplicates: equal length, rate,
// original pitch, pitch correction and loop offsets from the start and from the end, and equal
// data words. Above 100 points, 100 words are probed at byte offsets k * (length / 100) of each
// stream, and a signal whose 100 probes of `a` are all equal counts as no duplicate; up to 100
// points every word is compared. Data that cannot be opened or read (a ROM sample among them)
// is no duplicate, except a bank source that is no longer the loaded file: then the answer is
// false and *refusal (when given) is set to 3, for the caller to refuse its work. Files opened
// here are closed again; the banks' own files stay open.
[[nodiscard]] bool samplesDuplicate(SFBank *bankA, const SFSmpl *a, SFBank *bankB, const SFSmpl *b,
                                    SFErr *refusal = nullptr);

// Walks dst's samples from the head: 609 with *outDuplicate the first duplicate of `src` (a
// sample of srcBank), or 600 with *outDuplicate null when none is (an empty list included).
// 3 when a bank's source that a comparison had to read is no longer the loaded file: the walk
// stops there.
[[nodiscard]] SFErr sampleFindDuplicate(SFBank *srcBank, const SFSmpl *src, SFBank *dst,
                                        SFSmpl **outDuplicate);

}  // namespace tarvo
