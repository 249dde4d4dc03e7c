// Hand-made banks for the sample store tests: a bank from sfNew whose source-file fields and
// samples are set directly, source files with smpl words and sm24 low bytes at known offsets,
// and sample data files with their 28-byte header.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/records.h"
#include "model_fixture.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "samples/sample_reader.h"
#include "tarvo.h"
#include "test_support.h"

namespace tarvo::test {

// A model bank (BankFixture, with its leak check) whose source-file fields and samples the
// tests set by hand. Samples are appended in the given order, as a loaded file holds them.
class HandBank {
 public:
  SFBank *operator->() const { return fixture_.bank(); }
  SFBank *get() const { return fixture_.bank(); }

  // Points the bank at a source file as the loader would: path copied, smpl and sm24 data at
  // the given offsets. The file stays closed until a reader opens it.
  void source(const std::string &path, std::uint32_t smplOffset, std::uint32_t smplSize,
              std::uint32_t sm24Offset = 0) {
    SFBank *bank = get();
    if (bank->srcPath != nullptr) memFree(bank->srcPath);
    bank->srcPath = heapStrDup(path.c_str());
    bank->smplOffset = smplOffset;
    bank->smplSize = smplSize;
    bank->sm24Offset = sm24Offset;
    // writeSource puts a low byte for every smpl point into sm24.
    bank->sm24Size = sm24Offset != 0 ? smplSize / 2 : 0;
  }

  // A sample at the tail of the list with these positions (loop over the whole sample), rate
  // 22050, original pitch 64, correction -7.
  SFSmpl *sample(const char *name, std::uint32_t start, std::uint32_t end,
                 std::uint16_t type = kSampleMono, std::uint32_t bitSize = 16) {
    SFSmpl *s = fixture_.sample(name);
    s->shdr.start = start;
    s->shdr.end = end;
    s->shdr.loopStart = start;
    s->shdr.loopEnd = end;
    s->shdr.sampleRate = 22050;
    s->shdr.originalPitch = 64;
    s->shdr.pitchCorrection = -7;
    s->shdr.sampleType = type;
    s->bitSize = bitSize;
    if ((type & kSampleRom) != 0) get()->lastRomSmpl = s;
    return s;
  }

  // Gives a sample its data in a sample data file (path copied with malloc, as the temporary
  // name service allocates it).
  static void dataFile(SFSmpl *s, const std::string &path, std::uint32_t offset = 28) {
    std::free(s->dataFile);
    s->dataFile = static_cast<char *>(std::malloc(path.size() + 1));
    std::memcpy(s->dataFile, path.c_str(), path.size() + 1);
    s->dataOffset = offset;
  }

 private:
  BankFixture fixture_;
};

inline void putLE(std::vector<unsigned char> &out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 24-bit test signal: point i of a sample with the given seed.
inline std::uint32_t point24(std::uint32_t seed, std::uint32_t i) {
  return (seed * 0x010203u + i * 0x0A0B0Du + (i >> 7) * 0x31u) & 0xFFFFFFu;
}

// A source file: `lead` filler bytes, then smpl words (upper 16 bits of each point), then, when
// `with24`, the sm24 low bytes. Returns the offsets through the out-parameters.
struct SourceLayout {
  std::uint32_t smplOffset;
  std::uint32_t smplSize;
  std::uint32_t sm24Offset;
};
inline SourceLayout writeSource(const std::string &path, const std::vector<std::uint32_t> &points,
                                bool with24, std::uint32_t lead = 37) {
  std::vector<unsigned char> bytes(lead, 0xEE);
  SourceLayout layout{lead, static_cast<std::uint32_t>(points.size() * 2), 0};
  for (std::uint32_t p : points) putLE(bytes, p >> 8, 2);
  if (with24) {
    bytes.push_back(0xEE);  // sm24 need not follow smpl directly
    layout.sm24Offset = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t p : points) bytes.push_back(static_cast<unsigned char>(p));
  }
  writeFile(path, bytes);
  return layout;
}

// A sample data file: the 28-byte header and the points in `bits` / 8 bytes each.
inline std::vector<unsigned char> dataFileBytes(const std::vector<std::uint32_t> &points,
                                                std::uint32_t bits, std::uint32_t rate = 22050,
                                                std::uint32_t pitch = 64, std::int32_t corr = -7) {
  std::vector<unsigned char> bytes;
  putLE(bytes, 0, 4);
  putLE(bytes, static_cast<std::uint32_t>(points.size()), 4);
  putLE(bytes, rate, 4);
  putLE(bytes, bits, 4);
  putLE(bytes, pitch, 4);
  putLE(bytes, static_cast<std::uint32_t>(corr), 4);
  putLE(bytes, 0, 4);
  for (std::uint32_t p : points) putLE(bytes, bits == 16 ? p >> 8 : p, bits == 16 ? 2 : 3);
  return bytes;
}

// Points of a 24-bit signal as a reader of the given width hands them on (2: the upper 16 bits).
inline std::vector<unsigned char> expectedBytes(const std::vector<std::uint32_t> &points,
                                                int width) {
  std::vector<unsigned char> out;
  for (std::uint32_t p : points) putLE(out, width == 2 ? p >> 8 : p, width);
  return out;
}

inline std::vector<std::uint32_t> signal(std::uint32_t seed, std::uint32_t count) {
  std::vector<std::uint32_t> points(count);
  for (std::uint32_t i = 0; i < count; ++i) points[i] = point24(seed, i);
  return points;
}

// fileFaultLoop with a reader of `s` opened for each run: `read(&reader)` runs with the fault
// armed, and the reader is closed before `check(failed, err)`.
template <class Read, class Check>
int readerFaultLoop(SFBank *bank, SFSmpl *s, platform::FileOp op, Read read, Check check) {
  SampleReader r;
  return fileFaultLoop(
      op,
      [&] {
        r = SampleReader{};
        ASSERT_EQ(sampleReaderOpen(bank, s, &r), SF_OK);
      },
      [&] { return read(&r); },
      [&](bool failed, SFErr err) {
        sampleReaderClose(&r);
        check(failed, err);
      });
}

}  // namespace tarvo::test
