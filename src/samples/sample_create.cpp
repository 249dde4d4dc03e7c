// Placing new samples in a bank and copying a sample from one bank into another.
#include "samples/sample_create.h"

#include <cstdlib>
#include <cstring>

#include "model/bank.h"
#include "model/name_index.h"
#include "model/sample_links.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "samples/sample_extract.h"
#include "samples/sample_file.h"
#include "samples/sample_list.h"

namespace tarvo {
namespace {

// The width the extraction writes a sample's points in: what its data holds (a source file's
// sm24 chunk decides for a source-file sample), not what its header claims, so the copy's
// bitSize agrees with its sample data file.
std::uint32_t extractedBits(const SFBank *bank, const SFSmpl *sample) {
  if (sample->dataFile != nullptr) return sample->bitSize == 16 ? 16 : 24;
  return bank->sm24Offset != 0 ? 24 : 16;
}

// A copy of the source header with the fields that belong to the new bank cleared.
void fillCopy(SFSmpl *copy, const SFSmpl *src) {
  copy->shdr = src->shdr;
  copy->bitSize = src->bitSize;
  copy->linked = nullptr;
  copy->copyNum = 0;
  copy->useCount = 0;
  copy->dataFile = nullptr;
  copy->dataOffset = 0;
  copy->devHandle = -1;
}

}  // namespace

SFSmpl *romSampleAtStart(const SFBank *bank, std::uint32_t start) {
  if (bank->lastRomSmpl == nullptr) return nullptr;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    // A loaded file may interleave RAM samples among the ROM ones; only ROM samples count.
    if ((s->shdr.sampleType & kSampleRom) != 0 && s->shdr.start == start) return s;
    if (s == bank->lastRomSmpl) break;
  }
  return nullptr;
}

void sampleLinkAfterRom(SFBank *bank, SFSmpl *sample) {
  sampleLinkAfter(bank, bank->lastRomSmpl, sample);
}

SFErr bankTempFileAdd(SFBank *bank, const char *path) {
  SFTempFile *node = newRecord<SFTempFile>();
  if (node == nullptr) return SF_ERR_NOMEM;
  node->path = heapStrDup(path);
  if (node->path == nullptr) {
    memFree(node);
    return SF_ERR_NOMEM;
  }
  node->next = bank->tempFiles;
  bank->tempFiles = node;
  return SF_OK;
}

void bankTempFileDiscard(SFBank *bank, const char *path) {
  SFTempFile *node = listUnlinkIf(
      &bank->tempFiles, [path](const SFTempFile *t) { return std::strcmp(t->path, path) == 0; });
  if (node == nullptr) return;
  (void)platform::fileRemove(node->path);
  memFree(node->path);
  memFree(node);
}

SFErr sampleCreate(SFBank *srcBank, const SFSmpl *src, SFBank *dst, const char name[kNameSize],
                   SFSmpl **outSample, bool *outCreated, std::uint32_t copyNum) {
  *outSample = nullptr;
  *outCreated = false;
  // A handle passed with another bank than its own is refused before anything is made.
  if (!sampleInBank(srcBank, src)) return SF_ERR_SMPL_NOT_FOUND;
  SFSmpl *copy = newRecord<SFSmpl>();
  if (copy == nullptr) return SF_ERR_NOMEM;

  if ((src->shdr.sampleType & kSampleRom) != 0) {
    // ROM samples are positions in the device's ROM: one record per position is enough.
    if (SFSmpl *shared = romSampleAtStart(dst, src->shdr.start); shared != nullptr) {
      memFree(copy);
      *outSample = shared;
      return SF_OK;
    }
    if (!recordIndexReserve<SFSmpl>(dst)) {
      memFree(copy);
      return SF_ERR_NOMEM;
    }
    fillCopy(copy, src);  // keeps the source's name: the ROM names its samples
    sampleLinkAfter(dst, nullptr, copy);
    if (dst->lastRomSmpl == nullptr) dst->lastRomSmpl = copy;
    *outSample = copy;
    *outCreated = true;
    return SF_OK;
  }

  char *path = nullptr;
  if (const SFErr err = sampleExtractToFile(srcBank, src, &path); err != SF_OK) {
    memFree(copy);
    return err;
  }
  if (bankTempFileAdd(dst, path) != SF_OK || !recordIndexReserve<SFSmpl>(dst)) {
    // The node, when it was made, goes with the file; the file goes in any case.
    bankTempFileDiscard(dst, path);
    (void)platform::fileRemove(path);
    std::free(path);  // made by the temporary-name service with malloc
    memFree(copy);
    return SF_ERR_NOMEM;
  }
  fillCopy(copy, src);
  memCopy(copy->shdr.name, name, kNameSize);
  copy->copyNum = copyNum;
  copy->bitSize = extractedBits(srcBank, src);
  copy->dataFile = path;
  copy->dataOffset = kSampleFileHeaderSize;
  sampleLinkAfterRom(dst, copy);
  *outSample = copy;
  *outCreated = true;
  return SF_OK;
}

}  // namespace tarvo
