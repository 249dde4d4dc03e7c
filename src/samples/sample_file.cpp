// Reading and writing the header of a sample data file.
#include "samples/sample_file.h"

#include "platform/byte_order.h"

namespace tarvo {

SFErr sampleFileWriteHeader(platform::FileHandle file, const SampleFileHeader &header) {
  // Zero-filling supplies the words at offsets 0 and 24, which no call below sets.
  unsigned char bytes[kSampleFileHeaderSize] = {};
  putU32LE(bytes + 4, header.points);
  putU32LE(bytes + 8, header.sampleRate);
  putU32LE(bytes + 12, header.bitsPerPoint);
  putU32LE(bytes + 16, header.originalPitch);
  // A correction of -5 is stored as FB FF FF FF; the cast back in sampleFileReadHeader restores
  // -5.
  putU32LE(bytes + 20, static_cast<std::uint32_t>(header.pitchCorrection));
  return platform::fileWrite(file, bytes, kSampleFileHeaderSize) == 0 ? SF_OK : SF_ERR_WRITE;
}

SFErr sampleFileReadHeader(platform::FileHandle file, SampleFileHeader *header) {
  unsigned char bytes[kSampleFileHeaderSize];
  // Unlike the writer, which starts at the current position, this works wherever the handle stood.
  if (platform::fileSeek(file, 0) != 0) return SF_ERR_READ;
  if (platform::fileRead(file, bytes, kSampleFileHeaderSize) != 0) return SF_ERR_READ;
  // Filled only after a whole read, so a failure leaves *header untouched.
  header->points = getU32LE(bytes + 4);
  header->sampleRate = getU32LE(bytes + 8);
  header->bitsPerPoint = getU32LE(bytes + 12);
  header->originalPitch = getU32LE(bytes + 16);
  header->pitchCorrection = static_cast<std::int32_t>(getU32LE(bytes + 20));
  return SF_OK;
}

}  // namespace tarvo
