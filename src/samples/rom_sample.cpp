// sfSmplNewROM: a sample whose points lie in the synthesizer's ROM.
#include <cstring>

#include "model/name_index.h"
#include "model/records.h"
#include "model/sample_links.h"
#include "platform/memory.h"
#include "samples/sample_create.h"
#include "tarvo/samples.h"

using namespace tarvo;

namespace {

constexpr std::uint32_t kRomSampleRate = 44100;
constexpr std::uint8_t kRomOriginalPitch = 60;

}  // namespace

extern "C" SFErr sfSmplNewROM(SFBankHandle bank, const char name[20], uint32_t start,
                              uint32_t loopStart, uint32_t loopEnd, uint32_t end,
                              SFSmplHandle *outSample) {
  *outSample = nullptr;
  // Strict comparisons refuse equal neighbours too, so at least one point lies before, inside and
  // after the loop: 0, 1, 2, 3 is the shortest layout accepted.
  if (!(start < loopStart && loopStart < loopEnd && loopEnd < end)) return SF_ERR_SMPL_POINTS;
  // The start alone identifies a ROM sample here; different loop points or another end do not make
  // a second one.
  if (romSampleAtStart(bank, start) != nullptr) return SF_ERR_SMPL_SAME;
  SFSmpl *sample = newRecord<SFSmpl>();
  if (sample == nullptr) return SF_ERR_NOMEM;
  // Last step that can fail, taken before linking, so the error path only has to free an unlinked
  // record.
  if (!recordIndexReserve<SFSmpl>(bank)) {
    memFree(sample);
    return SF_ERR_NOMEM;
  }
  // Copies the full field, so `name` must be readable to that length even when the text is
  // shorter.
  std::memcpy(sample->shdr.name, name, sizeof sample->shdr.name);
  sample->shdr.start = start;
  sample->shdr.end = end;
  sample->shdr.loopStart = loopStart;
  sample->shdr.loopEnd = loopEnd;
  sample->shdr.sampleRate = kRomSampleRate;
  sample->shdr.originalPitch = kRomOriginalPitch;
  sample->shdr.pitchCorrection = 0;
  sample->shdr.sampleLink = 0;
  sample->shdr.sampleType = kSampleRom | kSampleMono;
  sample->bitSize = 16;
  sample->devHandle = -1;
  sampleLinkAfter(bank, nullptr, sample);
  // New records go in at the head, so an existing last one stays last: adding A, then B gives B, A
  // with lastRomSmpl still A.
  if (bank->lastRomSmpl == nullptr) bank->lastRomSmpl = sample;
  *outSample = sample;
  return SF_OK;
}
