// sfSmplDelete and sfSPSmplDelete.
#include "samples/sample_delete.h"

#include "model/bank.h"
#include "model/device_calls.h"
#include "model/sample_links.h"
#include "samples/sample_list.h"
#include "tarvo/samples.h"

namespace tarvo {
namespace {

void dropPartner(SFSmpl *partner) {
  partner->linked = nullptr;
  sampleSetChannel(partner, kSampleMono);
}

}  // namespace

SFErr sampleDelete(SFBank *bank, SFSmpl *sample) {
  if (sample->useCount > 0) return SF_ERR_SMPL_IN_USE;
  SFSmpl *before = nullptr;
  if (!sampleFindBefore(bank, sample, &before)) return SF_ERR_SMPL_NOT_FOUND;
  if (bank->lastRomSmpl == sample) {
    // The last ROM sample ahead of it: in a list that keeps its ROM samples first this is the
    // predecessor; a loaded file may place other samples between ROM samples, and those must
    // not become lastRomSmpl.
    SFSmpl *rom = before;
    while (rom != nullptr && (rom->shdr.sampleType & kSampleRom) == 0) {
      SFSmpl *ahead = nullptr;
      (void)sampleFindBefore(bank, rom, &ahead);
      rom = ahead;
    }
    bank->lastRomSmpl = rom;
  }
  sampleUnlinkAfter(bank, before, sample);

  if (sample->linked != nullptr && sample->linked != sample) dropPartner(sample->linked);
  // With links that all point back, only the partner can link to it; else every sample is
  // looked at.
  if (bank->linksMutual == 0) {
    for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
      if (s->linked == sample) dropPartner(s);
    }
  }
  // A RAM sample downloaded to the bound device gives its device memory back; the outcome is
  // not examined (the record goes either way).
  if ((sample->shdr.sampleType & kSampleRom) == 0) (void)deviceReleaseSample(sample);
  sampleFree(sample);  // frees the data file's path; the file itself stays in tempFiles
  return SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfSmplDelete(SFBankHandle bank, SFSmplHandle sample) {
  return sampleDelete(bank, sample);
}

extern "C" SFErr sfSPSmplDelete(SFBankHandle bank, SFSmplHandle sample) {
  if ((sample->shdr.sampleType & kSampleMono) != 0) return sampleDelete(bank, sample);
  SFSmpl *partner = sample->linked;
  if (partner == nullptr) return SF_ERR_SMPL_LINK;
  if (sample->useCount > 0 || partner->useCount > 0) return SF_ERR_SMPL_PAIR_IN_USE;
  if (partner == sample) return sampleDelete(bank, sample);  // linked to itself: one record
  if (SFErr err = sampleDelete(bank, partner); err != SF_OK) return err;
  // The deletion clears the links of the bank's samples; a sample outside the bank's list is not
  // among them and must not keep pointing at the freed partner.
  if (sample->linked == partner) dropPartner(sample);
  return sampleDelete(bank, sample);
}
