// The duplicate test between two samples of banks held in memory.
#include "samples/sample_duplicate.h"

#include "platform/byte_order.h"
#include "platform/files.h"

namespace tarvo {
namespace {

constexpr std::uint32_t kProbes = 100;

std::uint32_t length(const SFSmpl *s) { return s->shdr.end - s->shdr.start; }

bool headersAgree(const SFSmpl *a, const SFSmpl *b) {
  const ShdrRecord &x = a->shdr;
  const ShdrRecord &y = b->shdr;
  // Offsets are taken as the file gives them: unsigned differences, so a loop outside its
  // sample compares like any other value.
  return length(a) == length(b) && x.sampleRate == y.sampleRate &&
         x.originalPitch == y.originalPitch && x.pitchCorrection == y.pitchCorrection &&
         x.loopStart - x.start == y.loopStart - y.start && x.end - x.loopEnd == y.end - y.loopEnd;
}

// Bytes of the data stream the reader covers.
std::uint64_t streamBytes(const SampleReader *reader) {
  return std::uint64_t{reader->remaining} * reader->width;
}

bool probeAll(const SampleReader *ra, const SampleReader *rb, std::uint32_t points) {
  if (points <= kProbes) {
    for (std::uint32_t i = 0; i < points; ++i) {
      std::uint16_t wa = 0, wb = 0;
      if (!sampleReadWordAt(ra, 2 * i, &wa) || !sampleReadWordAt(rb, 2 * i, &wb)) return false;
      if (wa != wb) return false;
    }
    return true;  // short samples are compared whole, constant or not
  }
  // The step counts bytes, not points, so the probes lie in the first half of the data and
  // may start between two points; both samples are probed alike.
  const std::uint32_t step = points / kProbes;
  std::uint16_t first = 0;
  bool constant = true;
  for (std::uint32_t k = 0; k < kProbes; ++k) {
    std::uint16_t wa = 0, wb = 0;
    if (!sampleReadWordAt(ra, k * step, &wa) || !sampleReadWordAt(rb, k * step, &wb)) {
      return false;
    }
    if (wa != wb) return false;
    if (k == 0) first = wa;
    if (wa != first) constant = false;
  }
  // A constant signal (silence above all) says nothing about the samples being the same.
  return !constant;
}

}  // namespace

bool sampleReadWordAt(const SampleReader *reader, std::uint32_t byteOffset, std::uint16_t *word) {
  // A source-file stream is the smpl words (2 bytes a point, whatever the width handed on).
  const std::uint64_t bytes =
      reader->fromDataFile ? streamBytes(reader) : std::uint64_t{reader->remaining} * 2;
  if (std::uint64_t{byteOffset} + 2 > bytes) return false;
  unsigned char raw[2];
  if (platform::fileSeek(reader->file, reader->dataPos + byteOffset) != 0) return false;
  if (platform::fileRead(reader->file, raw, 2) != 0) return false;
  *word = getU16LE(raw);
  return true;
}

bool samplesDuplicate(SFBank *bankA, const SFSmpl *a, SFBank *bankB, const SFSmpl *b,
                      SFErr *refusal) {
  if (!headersAgree(a, b)) return false;
  SampleReader ra;
  SampleReader rb{};
  const bool opened =
      sampleReaderOpen(bankA, a, &ra) == SF_OK && sampleReaderOpen(bankB, b, &rb) == SF_OK;
  if (!opened) {
    if ((ra.sourceChanged || rb.sourceChanged) && refusal != nullptr) *refusal = SF_ERR_OPEN;
    sampleReaderClose(&ra);
    return false;
  }
  // A header whose end lies before its start opens as an empty stream: it holds nothing to
  // compare, so it matches nothing.
  const bool same =
      ra.remaining == length(a) && rb.remaining == length(b) && probeAll(&ra, &rb, ra.remaining);
  sampleReaderClose(&rb);
  sampleReaderClose(&ra);
  return same;
}

SFErr sampleFindDuplicate(SFBank *srcBank, const SFSmpl *src, SFBank *dst, SFSmpl **outDuplicate) {
  *outDuplicate = nullptr;
  for (SFSmpl *d = dst->smpls; d != nullptr; d = d->next) {
    SFErr refusal = SF_OK;
    if (samplesDuplicate(srcBank, src, dst, d, &refusal)) {
      *outDuplicate = d;
      return SF_ERR_SMPL_DUPLICATE;
    }
    if (refusal != SF_OK) return refusal;
  }
  return SF_ERR_SMPL_NOT_FOUND;
}

}  // namespace tarvo
