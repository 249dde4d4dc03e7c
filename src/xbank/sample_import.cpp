// sfCheckDuplicateSmpl, sfImportSmplSF2, sfSPImportSmplSF2 and sfSampleCopy: samples copied
// from one bank into another, or within one bank.
#include "xbank/sample_import.h"

#include "model/name_index.h"
#include "samples/sample_create.h"
#include "samples/sample_delete.h"
#include "samples/sample_duplicate.h"
#include "samples/sample_names.h"
#include "tarvo/xbank.h"
#include "xbank/rom_names.h"

namespace tarvo {
namespace {

bool isRom(const SFSmpl *s) { return (s->shdr.sampleType & kSampleRom) != 0; }

// A ROM sample may only pass between banks that name the same ROM.
[[nodiscard]] SFErr romAdmitted(const SFBank *srcBank, const SFSmpl *src, const SFBank *dst) {
  return isRom(src) && !romNamesMatch(srcBank, dst) ? SF_ERR_ROM_MISMATCH : SF_OK;
}

// With the destination's duplicate check on: 609 when dst holds src's data, 3 when a source the
// test had to read is no longer its bank's loaded file; else 0.
[[nodiscard]] SFErr duplicateCheck(SFBank *srcBank, const SFSmpl *src, SFBank *dst) {
  if (dst->checkDupSmpl == 0) return SF_OK;
  SFSmpl *dup = nullptr;
  const SFErr found = sampleFindDuplicate(srcBank, src, dst, &dup);
  return found == SF_ERR_SMPL_NOT_FOUND ? SFErr{SF_OK} : found;
}

}  // namespace

SFErr sampleImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst, const char name[kNameSize],
                   SFSmpl **outSample, bool *outCreated) {
  if (const SFErr err = romAdmitted(srcBank, src, dst); err != SF_OK) return err;
  if (const SFErr err = duplicateCheck(srcBank, src, dst); err != SF_OK) return err;
  if (name == nullptr) return SF_ERR_FAILED;
  if (sampleNameShown(dst, name)) return SF_ERR_SMPL_NAME_USED;
  SFSmpl *copy = nullptr;
  bool created = false;
  if (const SFErr err = sampleCreate(srcBank, src, dst, name, &copy, &created); err != SF_OK) {
    return err;
  }
  // The partner does not come along: the copy stands alone.
  if (!isRom(copy)) copy->shdr.sampleType = kSampleMono;
  if (outCreated != nullptr) *outCreated = created;
  *outSample = copy;
  return SF_OK;
}

SFErr samplePairImport(SFBank *srcBank, const SFSmpl *src, SFBank *dst, const char name[kNameSize],
                       SFSmpl **outLeft, PairCreated *created) {
  if ((src->shdr.sampleType & kSampleMono) != 0) {
    return sampleImport(srcBank, src, dst, name, outLeft,
                        created != nullptr ? &created->left : nullptr);
  }
  if (const SFErr err = romAdmitted(srcBank, src, dst); err != SF_OK) return err;
  const SFSmpl *partner = src->linked;
  if (partner == nullptr) return SF_ERR_SMPL_LINK;
  const std::uint16_t type = src->shdr.sampleType;
  const std::uint16_t partnerType = partner->shdr.sampleType;
  const SFSmpl *left = nullptr;
  if ((type & kSampleLeft) != 0 && (partnerType & kSampleRight) != 0) {
    left = src;
  } else if ((type & kSampleRight) != 0 && (partnerType & kSampleLeft) != 0) {
    left = partner;
  } else {
    return SF_ERR_SMPL_NOT_PAIR;
  }
  const SFSmpl *right = left->linked;
  // A right sample whose left partner links nowhere (links loaded one-sided) has no pair.
  if (right == nullptr) return SF_ERR_SMPL_LINK;
  const SFErr own = duplicateCheck(srcBank, src, dst);
  if (own != SF_OK && own != SF_ERR_SMPL_DUPLICATE) return own;
  if (own == SF_ERR_SMPL_DUPLICATE) {
    const SFErr other = duplicateCheck(srcBank, partner, dst);
    if (other != SF_OK) return other;
  }
  StereoNames names;
  sampleStereoNames(dst, left->shdr.name, &names);
  const std::uint32_t tables = indexPresent<SFSmpl>(dst);
  SFSmpl *newRight = nullptr;
  bool rightCreated = false;
  if (const SFErr err = sampleCreate(srcBank, right, dst, names.right, &newRight, &rightCreated);
      err != SF_OK) {
    return err;
  }
  SFSmpl *newLeft = nullptr;
  bool leftCreated = false;
  if (const SFErr err = sampleCreate(srcBank, left, dst, names.left, &newLeft, &leftCreated);
      err != SF_OK) {
    if (rightCreated) {
      // Nothing uses the new right sample yet: it goes, and so does its data file, so that a
      // failed import leaves the disk as it was too.
      if (newRight->dataFile != nullptr) bankTempFileDiscard(dst, newRight->dataFile);
      (void)sampleDelete(dst, newRight);
    }
    indexDropMade<SFSmpl>(dst, tables);  // made for the right sample only
    return err;
  }
  newLeft->linked = newRight;
  newRight->linked = newLeft;
  if (created != nullptr) *created = PairCreated{leftCreated, rightCreated};
  *outLeft = newLeft;
  return SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfCheckDuplicateSmpl(SFBankHandle bank, uint32_t on) {
  bank->checkDupSmpl = on;
  return SF_OK;
}

extern "C" SFErr sfImportSmplSF2(SFBankHandle srcBank, SFSmplHandle src, SFBankHandle dstBank,
                                 const char name[20], SFSmplHandle *outSample) {
  *outSample = nullptr;
  return sampleImport(srcBank, src, dstBank, name, outSample);
}

extern "C" SFErr sfSPImportSmplSF2(SFBankHandle srcBank, SFSmplHandle src, SFBankHandle dstBank,
                                   const char name[20], SFSmplHandle *outSample) {
  *outSample = nullptr;
  return samplePairImport(srcBank, src, dstBank, name, outSample);
}

extern "C" SFErr sfSampleCopy(SFBankHandle bank, SFSmplHandle sample, const char name[20],
                              SFSmplHandle *outSample) {
  *outSample = nullptr;
  return samplePairImport(bank, sample, bank, name, outSample);
}
