// Moving an instrument or a sample to the place a new one of its kind takes in the bank's
// list, so that a host that builds a bank from a loaded one (tarvo split keeps one preset of a
// bank and what it plays) can give the records the order they would have had if made anew. The
// writer writes the lists in their order.
#include "model/owner_list.h"
#include "model/records.h"
#include "model/sample_links.h"
#include "model/zone_traits.h"
#include "tarvo/extensions.h"

using namespace tarvo;

extern "C" SFErr tarvoInstrMoveToHead(SFBankHandle bank, SFInstrHandle instr) {
  if (bank == nullptr || instr == nullptr) return SF_ERR_INSTR_NOT_FOUND;
  if (!ownerUnlink<SplitTraits>(bank, instr)) return SF_ERR_INSTR_NOT_FOUND;
  ownerLinkHead<SplitTraits>(bank, instr);
  return SF_OK;
}

extern "C" SFErr tarvoSmplMoveToHead(SFBankHandle bank, SFSmplHandle sample) {
  if (bank == nullptr || sample == nullptr) return SF_ERR_SMPL_NOT_FOUND;
  SFSmpl *before = nullptr;
  if (!sampleFindBefore(bank, sample, &before)) return SF_ERR_SMPL_NOT_FOUND;
  // ROM samples keep their place at the head of the list, before every RAM sample.
  if ((sample->shdr.sampleType & kSampleRom) != 0) return SF_ERR_FAILED;
  sampleUnlinkAfter(bank, before, sample);
  sampleLinkAfter(bank, bank->lastRomSmpl, sample);
  return SF_OK;
}
