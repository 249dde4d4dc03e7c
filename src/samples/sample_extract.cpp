// sfSmplExtract: one sample's data as a sample data file.
#include "samples/sample_extract.h"

#include <cstdlib>

#include "platform/files.h"
#include "samples/sample_copy.h"
#include "samples/sample_file.h"
#include "samples/sample_list.h"
#include "tarvo/samples.h"

namespace tarvo {

SFErr sampleExtractToFile(SFBank *bank, const SFSmpl *sample, char **outPath) {
  if (!sampleInBank(bank, sample)) return SF_ERR_SMPL_NOT_FOUND;
  SampleReader reader;
  // A ROM sample is refused here (600): its points are in the device's ROM.
  if (SFErr err = sampleReaderOpen(bank, sample, &reader); err != SF_OK) return err;

  char *path = nullptr;
  platform::FileHandle file = platform::kNoFile;
  SFErr err = SF_OK;
  bool created = false;
  // The file is made exclusively under a free temporary name: a name another process has
  // just taken is passed over, never shared.
  if (platform::tempFileCreate(&path, &file) != 0) {
    err = SF_ERR_OPEN;
  } else {
    created = true;
    // The header states the width the points are written in, so the file reads back as it is.
    const SampleFileHeader header{reader.remaining, sample->shdr.sampleRate, reader.width * 8,
                                  sample->shdr.originalPitch, sample->shdr.pitchCorrection};
    err = sampleFileWriteHeader(file, header);
    if (err == SF_OK) err = sampleCopyPoints(&reader, file);
    // A failed close may have lost buffered data: the file cannot be trusted.
    if (platform::fileClose(&file) != 0 && err == SF_OK) err = SF_ERR_WRITE;
  }
  sampleReaderClose(&reader);

  if (err != SF_OK) {
    if (file != platform::kNoFile) (void)platform::fileClose(&file);
    if (created) (void)platform::fileRemove(path);
    std::free(path);  // tempFileCreate allocates with malloc
    return err;
  }
  *outPath = path;
  return SF_OK;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfSmplExtract(SFBankHandle bank, SFSmplHandle sample, char **outPath) {
  *outPath = nullptr;
  return sampleExtractToFile(bank, sample, outPath);
}
