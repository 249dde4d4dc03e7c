// sfImportSmplWave: a PCM WAV file as a new mono sample or a linked stereo pair.
#include <cstring>
#include <initializer_list>

#include "model/display_name.h"
#include "model/name_index.h"
#include "model/records.h"
#include "platform/files.h"
#include "samples/sample_create.h"
#include "samples/sample_names.h"
#include "samples/wav_convert.h"
#include "samples/wav_duplicate.h"
#include "samples/wav_parse.h"
#include "tarvo/wav.h"

namespace tarvo {
namespace {

// Loop and pitch of a sample without a usable sampler chunk.
constexpr std::uint32_t kDefaultLoopMargin = 8;
constexpr std::uint8_t kDefaultPitch = 60;

// Closes the WAV file on every path.
struct WavFile {
  platform::FileHandle handle = platform::kNoFile;
  ~WavFile() {
    if (handle != platform::kNoFile) (void)platform::fileClose(&handle);
  }
};

// 609 when a sample of the bank holds the WAV's data, 3 when the bank's source that the test
// had to read is no longer the loaded file, else 0.
[[nodiscard]] SFErr findDuplicate(platform::FileHandle wav, const WavDescription &desc,
                                  SFBank *bank) {
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    SFErr refusal = SF_OK;
    if (wavDuplicateOf(wav, desc, bank, s, &refusal)) return SF_ERR_SMPL_DUPLICATE;
    if (refusal != SF_OK) return refusal;
  }
  return SF_OK;
}

void setLoopAndPitch(SFSmpl *s, const WavDescription &desc) {
  const bool loop = desc.loopStart != 0 || desc.loopEnd != 0 || desc.unityNote != 0;
  if (loop) {
    s->shdr.loopStart = desc.loopStart;
    s->shdr.loopEnd = desc.loopEnd;
    s->shdr.originalPitch = desc.unityNote;
  } else if (s->shdr.end >= 2 * kDefaultLoopMargin) {
    s->shdr.loopStart = kDefaultLoopMargin;
    s->shdr.loopEnd = s->shdr.end - kDefaultLoopMargin;
    s->shdr.originalPitch = kDefaultPitch;
  } else {
    // Too short for the usual margins: the loop spans the whole sample.
    s->shdr.loopStart = 0;
    s->shdr.loopEnd = s->shdr.end;
    s->shdr.originalPitch = kDefaultPitch;
  }
}

// Records the new files in the bank's tempFiles (for a pair the left file's node ends up
// first), makes room in the bank's sample name tables (one reservation keeps a table below
// three quarters full for both records of a pair) and places the records after the ROM
// samples, the left one before the right.
[[nodiscard]] SFErr adopt(SFBank *bank, WavSamples *made) {
  if (made->second != nullptr) {
    if (SFErr err = bankTempFileAdd(bank, made->second->dataFile); err != SF_OK) return err;
  }
  SFErr err = bankTempFileAdd(bank, made->first->dataFile);
  if (err == SF_OK && !recordIndexReserve<SFSmpl>(bank)) {
    bankTempFileDiscard(bank, made->first->dataFile);
    err = SF_ERR_NOMEM;
  }
  if (err != SF_OK) {
    if (made->second != nullptr) bankTempFileDiscard(bank, made->second->dataFile);
    return err;
  }
  if (made->second != nullptr) sampleLinkAfterRom(bank, made->second);
  sampleLinkAfterRom(bank, made->first);
  return SF_OK;
}

[[nodiscard]] SFErr importWave(const char *path, SFBank *bank, const char name[kNameSize],
                               SFSmpl **out) {
  WavFile wav;
  if (platform::fileOpenRead(path, &wav.handle) != 0) return SF_ERR_OPEN;
  WavDescription desc;
  if (SFErr err = wavParse(wav.handle, &desc); err != SF_OK && err != kWavEightBit) return err;
  if (bank->checkDupSmpl != 0) {
    if (SFErr err = findDuplicate(wav.handle, desc, bank); err != SF_OK) return err;
  }

  WavSamples made;
  if (desc.format.channels == 2) {
    StereoNames names;
    sampleStereoNames(bank, name, &names);
    const char *const both[2] = {names.left, names.right};
    if (SFErr err = wavConvert(wav.handle, desc, both, &made); err != SF_OK) return err;
  } else {
    // A name taken by another sample gets the first free copy number; past 999 the last one
    // tried is kept.
    std::uint32_t copyNum = 0;
    (void)sampleUniqueCopyNum(bank, name, &copyNum);
    const char *const mono[2] = {name, nullptr};
    if (SFErr err = wavConvert(wav.handle, desc, mono, &made); err != SF_OK) return err;
    made.first->copyNum = copyNum;
  }
  for (SFSmpl *s : {made.first, made.second}) {
    if (s != nullptr) setLoopAndPitch(s, desc);
  }
  if (SFErr err = adopt(bank, &made); err != SF_OK) {
    wavSamplesDiscard(&made);
    return err;
  }
  *out = made.first;
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfImportSmplWave(const char *path, SFBankHandle bank, const char name[20],
                                  SFSmplHandle *outSample) {
  *outSample = nullptr;
  return importWave(path, bank, name, outSample);
}
