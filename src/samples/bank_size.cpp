// sfGetSFBankSize: the sample memory that a bank's RAM samples take at a given bit depth.
#include <cstdint>

#include "model/records.h"
#include "platform/files.h"
#include "samples/sample_file.h"
#include "tarvo/samples.h"

using namespace tarvo;

namespace {

// Points of a sample kept in a sample data file, from the file's header; false when the file
// cannot be opened or its header read.
bool dataFilePoints(const char *path, std::uint64_t *points) {
  platform::FileHandle file;
  if (platform::fileOpenRead(path, &file) != 0) return false;
  SampleFileHeader header;
  const bool ok = sampleFileReadHeader(file, &header) == SF_OK;
  (void)platform::fileClose(&file);
  if (ok) *points = header.points;
  return ok;
}

std::uint64_t ramSamplePoints(const SFBank *bank) {
  std::uint64_t total = 0;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) != 0) continue;
    if (s->dataFile != nullptr) {
      std::uint64_t points;
      if (!dataFilePoints(s->dataFile, &points)) break;
      total += points;
    } else if (s->shdr.end > s->shdr.start) {
      // A header whose end lies before its start holds no points (rather than wrapping).
      total += s->shdr.end - s->shdr.start;
    }
  }
  return total;
}

}  // namespace

extern "C" SFErr sfGetSFBankSize(SFBankHandle bank, uint16_t bits, uint32_t *outSize) {
  *outSize = 0;
  const std::uint64_t points = ramSamplePoints(bank);
  std::uint64_t bytes = 0;
  if (bits == 16) {
    bytes = points * 2;
  } else if (bits == 24) {
    bytes = static_cast<std::uint64_t>(static_cast<double>(points) * 2 * 3 * 0.5);
  }
  // More than a 32-bit size can tell is reported as the largest size it can.
  *outSize = bytes > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(bytes);
  return SF_OK;
}
