// Counting, finding and walking the samples of a bank, and the per-sample queries.
#include "model/display_name.h"
#include "model/lookup.h"
#include "model/records.h"
#include "tarvo/queries.h"

using namespace tarvo;

namespace tarvo {

// Reads a bank's sample list and each sample's fields without changing them; a walk's position is
// just the handle the caller holds. Lookup compares stored names and ignores copy numbers: of two
// samples both stored as Piano with copy numbers 0 and 1, the one nearer the head is returned.
SFSmpl *sampleFindByName(const SFBank *bank, const char name[kNameSize]) {
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (namesEqual(s->shdr.name, name)) return s;
  }
  return nullptr;
}

}  // namespace tarvo

extern "C" SFErr sfSmplCount(SFBankHandle bank, uint16_t *outCount) {
  *outCount = listCount16(bank->smpls);
  return SF_OK;
}

extern "C" SFErr sfSmplGet(SFBankHandle bank, const char name[20], SFSmplHandle *outSample) {
  *outSample = sampleFindByName(bank, name);
  return *outSample != nullptr ? SF_OK : SF_ERR_SMPL_NOT_FOUND;
}

extern "C" SFErr sfSmplGetFirst(SFBankHandle bank, SFSmplHandle *outSample) {
  *outSample = bank->smpls;
  return *outSample != nullptr ? SF_OK : SF_ERR_SMPL_NOT_FOUND;
}

// sampleUnlinkAfter clears `next`, so stepping from a sample just removed reports SF_ERR_SMPL_END
// even when others remain.
extern "C" SFErr sfSmplGetNext(SFSmplHandle sample, SFSmplHandle *outSample) {
  *outSample = sample->next;
  return *outSample != nullptr ? SF_OK : SF_ERR_SMPL_END;
}

// An unlinked sample stores null and gives SF_ERR_SMPL_NOT_FOUND. A sample may link to itself, so
// the result can equal `sample`.
extern "C" SFErr sfSmplGetLinkedSmpl(SFSmplHandle sample, SFSmplHandle *outSample) {
  *outSample = sample->linked;
  return *outSample != nullptr ? SF_OK : SF_ERR_SMPL_NOT_FOUND;
}

extern "C" SFErr sfIsSmpl24Bit(SFSmplHandle sample, uint32_t *outIs24Bit) {
  *outIs24Bit = sample->bitSize == 24 ? 1 : 0;
  return SF_OK;
}

extern "C" SFErr sfGetSmplBitSize(SFSmplHandle sample, uint32_t *outBits) {
  *outBits = sample->bitSize;
  return SF_OK;
}
