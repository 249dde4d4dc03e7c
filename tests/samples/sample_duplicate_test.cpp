// The duplicate test between samples of two banks: header values, the 100 probes at a byte step,
// the constant-signal rule and short samples compared whole.
#include "samples/sample_duplicate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sample_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// 16-bit words as a 24-bit signal whose upper bytes are the words (writeSource keeps p >> 8).
std::vector<std::uint32_t> words(const std::vector<std::int32_t> &w) {
  std::vector<std::uint32_t> out;
  // Masking first gives negative values their 16-bit pattern: -5 becomes 0xFFFB and is stored as
  // 0xFFFB00. The shift is done on the unsigned value.
  for (std::int32_t v : w) out.push_back(static_cast<std::uint32_t>(v & 0xFFFF) << 8);
  return out;
}

std::vector<std::int32_t> ramp(std::uint32_t n, std::int32_t from = 1) {
  std::vector<std::int32_t> out(n);
  // Neighbouring values differ by 7 (1, 8, 15 and so on), so the constant-signal rule does not
  // apply, and a shorter ramp equals the beginning of a longer one.
  for (std::uint32_t i = 0; i < n; ++i) out[i] = from + static_cast<std::int32_t>(i) * 7;
  return out;
}

struct DupCase {
  const char *label;
  std::vector<std::int32_t> a, b;                 // 16-bit points of each sample
  std::function<void(SFSmpl *, SFSmpl *)> alter;  // header changes, may be null
  bool duplicate;
  friend void PrintTo(const DupCase &c, std::ostream *os) { *os << c.label; }
};

// Also used by the TEST_F tests below, which must not call GetParam() as they have no case.
class Duplicate : public ::testing::TestWithParam<DupCase> {
 protected:
  // Both banks share one directory, so the two samples of a test need different file names or the
  // second write would replace the first.
  SFSmpl *load(HandBank &bank, const std::string &file, const std::vector<std::int32_t> &points) {
    const SourceLayout at = writeSource(dir.file(file), words(points), false, 11);
    bank.source(dir.file(file), at.smplOffset, at.smplSize);
    return bank.sample("s", 0, static_cast<std::uint32_t>(points.size()));
  }
  TempDir dir;
  HandBank bankA, bankB;
};

TEST_P(Duplicate, Decides) {
  const DupCase &c = GetParam();
  SFSmpl *a = load(bankA, "a.sf2", c.a);
  SFSmpl *b = load(bankB, "b.sf2", c.b);
  // Runs after both files are written, so a header case differs in the header alone and its data
  // still matches.
  if (c.alter) c.alter(a, b);
  const std::size_t fds = openDescriptors();
  EXPECT_EQ(samplesDuplicate(bankA.get(), a, bankB.get(), b), c.duplicate);
  EXPECT_EQ(openDescriptors(), fds);  // files opened for the test are closed again
}

// Works on its own copy of `v`, so the vector passed in, such as k300, stays unchanged for the
// other cases.
std::vector<std::int32_t> with(std::vector<std::int32_t> v, std::size_t at, std::int32_t value) {
  v[at] = value;
  return v;
}

// 300 points probe with a step of 3 bytes: the word at byte 3 is the high byte of point 1 and
// the low byte of point 2.
const std::vector<std::int32_t> k300 = ramp(300);

// With 200 points probe 50 reads byte 100, the start of point 50, while point 150 starts at byte
// 300, past the last probe at byte 198. In k300 point 2 is 15, or 0x000F. Changing it to 0x0055
// alters byte 4, which the probe at byte 3 reads together with byte 3; changing it to 0x770F
// alters only byte 5, between that probe and the one at byte 6. A sample of 100 points still
// counts as short, so its last point matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, Duplicate,
    ::testing::Values(DupCase{"SameData", ramp(200), ramp(200), nullptr, true},
                      DupCase{"DifferAtAProbe", ramp(200), with(ramp(200), 50, -5), nullptr, false},
                      // Probes at 2-byte steps of a 200-point sample reach points 0 to 99 only.
                      DupCase{"DifferenceInTheSecondHalfIsNotSeen", ramp(200),
                              with(ramp(200), 150, -5), nullptr, true},
                      DupCase{"OddStepProbesAcrossTwoPoints", k300,
                              with(k300, 2, (k300[2] & 0xFF00) | 0x55), nullptr, false},
                      // Bytes 3k + 2 are never probed: the high byte of point 2 (byte 5) is one of
                      // them.
                      DupCase{"OddStepLeavesEveryThirdByteUnprobed", k300,
                              with(k300, 2, (k300[2] & 0xFF) | 0x7700), nullptr, true},
                      DupCase{"ConstantSignalAbove100IsNoDuplicate",
                              std::vector<std::int32_t>(200, 0), std::vector<std::int32_t>(200, 0),
                              nullptr, false},
                      DupCase{"SilentShortSamplesAreDuplicates", std::vector<std::int32_t>(50, 0),
                              std::vector<std::int32_t>(50, 0), nullptr, true},
                      DupCase{"ShortSampleComparedWhole", ramp(100), with(ramp(100), 99, 3),
                              nullptr, false},
                      DupCase{"LengthDiffers", ramp(200), ramp(201), nullptr, false},
                      DupCase{"RateDiffers", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) { b->shdr.sampleRate = 44100; }, false},
                      DupCase{"PitchDiffers", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) { b->shdr.originalPitch = 65; }, false},
                      DupCase{"CorrectionDiffers", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) { b->shdr.pitchCorrection = 3; }, false},
                      DupCase{"LoopStartOffsetDiffers", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) { b->shdr.loopStart += 1; }, false},
                      DupCase{"LoopEndOffsetDiffers", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) { b->shdr.loopEnd -= 1; }, false},
                      DupCase{"RomSampleIsNoDuplicate", ramp(200), ramp(200),
                              [](SFSmpl *, SFSmpl *b) {
                                // Changed on one side only: a single ROM sample is enough to rule
                                // the pair out.
                                b->shdr.sampleType = kSampleRom | kSampleMono;
                              },
                              false},
                      DupCase{"EndBeforeStartIsNoDuplicate", ramp(200), ramp(200),
                              [](SFSmpl *a, SFSmpl *b) {
                                // Both samples are turned round, to start 200 and end 0, so they
                                // still agree with each other and only the reversed range can
                                // decide.
                                std::swap(a->shdr.start, a->shdr.end);
                                std::swap(b->shdr.start, b->shdr.end);
                              },
                              false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Duplicate, DataFileSampleAgainstSourceFileSample) {
  SFSmpl *a = load(bankA, "a.sf2", ramp(500));
  // This bank has no source file at all; the sample's data comes from the file set below.
  SFSmpl *b = bankB.sample("s", 0, 500);
  writeFile(dir.file("b.dat"), dataFileBytes(words(ramp(500)), 16));
  HandBank::dataFile(b, dir.file("b.dat"));
  EXPECT_TRUE(samplesDuplicate(bankA.get(), a, bankB.get(), b));
  // The same words in a file that is too short for the sample cannot be read: no duplicate.
  writeFile(dir.file("b.dat"), dataFileBytes(words(ramp(400)), 16));
  // The sample still spans 500 points while the file now holds 400. A hundred probes at a 5-byte
  // step would end at byte 496, within the 800 bytes left, so matching probes alone must not be
  // enough for a yes.
  EXPECT_FALSE(samplesDuplicate(bankA.get(), a, bankB.get(), b));
}

TEST_F(Duplicate, UnreadableDataIsNoDuplicate) {
  SFSmpl *a = load(bankA, "a.sf2", ramp(200));
  SFSmpl *b = load(bankB, "b.sf2", ramp(200));
  // Shows that the pair matches without faults, so a false below comes from the fault and not from
  // the data.
  ASSERT_TRUE(samplesDuplicate(bankA.get(), a, bankB.get(), b));
  for (platform::FileOp op :
       {platform::FileOp::Open, platform::FileOp::Seek, platform::FileOp::Read}) {
    fileFaultLoop(
        op, [&] { return samplesDuplicate(bankA.get(), a, bankB.get(), b); },
        [&](bool failed, bool same) {
          // Only runs hit by a fault are judged; the plain match was checked above.
          if (failed) {
            EXPECT_FALSE(same);
          }
        });
  }
  (void)platform::fileRemove(dir.file("b.sf2").c_str());
  // The file is really gone here, so the open fails without an injected fault.
  EXPECT_FALSE(samplesDuplicate(bankA.get(), a, bankB.get(), b));
}

TEST_F(Duplicate, SearchReturnsTheFirstDuplicateOfTheList) {
  SFSmpl *a = load(bankA, "a.sf2", ramp(200));
  SFSmpl *none = nullptr;
  // bankB holds no samples yet, so the search ends with nothing found and leaves the result null.
  EXPECT_EQ(sampleFindDuplicate(bankA.get(), a, bankB.get(), &none), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
  // All samples below cover points 0 to 199 of this longer ramp, which are the same words as
  // ramp(200).
  const SourceLayout at = writeSource(dir.file("b.sf2"), words(ramp(600)), false, 11);
  bankB.source(dir.file("b.sf2"), at.smplOffset, at.smplSize);
  SFSmpl *other = bankB.sample("other", 0, 200);
  // `other` matches in its data and differs only in its rate, so the search has to pass over it
  // instead of stopping at the head of the list.
  other->shdr.sampleRate = 8000;
  SFSmpl *first = bankB.sample("first", 0, 200);
  (void)bankB.sample("second", 0, 200);
  SFSmpl *found = nullptr;
  // A hit is reported as an error code too, so callers must not take a code other than SF_OK as a
  // failed search.
  EXPECT_EQ(sampleFindDuplicate(bankA.get(), a, bankB.get(), &found), SF_ERR_SMPL_DUPLICATE);
  // `second` matches just as well; the order of the list decides.
  EXPECT_EQ(found, first);
}

}  // namespace
