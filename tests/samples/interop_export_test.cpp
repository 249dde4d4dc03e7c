// Our exported WAV files as libsndfile reads them: rate, channels, bit depth, length, and the
// loop and unity note of its instrument query.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "sample_fixture.h"
#include "wav_builder.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Exports hand-built samples to WAV and reads the result back with libsndfile, so the header
// fields and points are judged by an independent reader. A case generates one run of points,
// writes it as a source file and lays two samples end to end over it, L on the first half and R on
// the second. It then exports either R alone or the two as a pair, and compares the reopened file
// with the generated points and with the fields set on the samples.
struct SndCase {
  const char *name;
  bool with24;
  bool pair;
  std::uint32_t points;
  friend void PrintTo(const SndCase &c, std::ostream *os) { *os << c.name; }
};

class SndfileReadsExport : public ::testing::TestWithParam<SndCase> {
 protected:
  TempDir dir;
  HandBank bank;
};

TEST_P(SndfileReadsExport, RateChannelsDepthLengthLoopAndUnityNote) {
  const SndCase &c = GetParam();
  const auto points = signal(11, 2 * c.points);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, c.with24);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  const std::uint32_t bits = c.with24 ? 24 : 16;
  SFSmpl *left = bank.sample("L", 0, c.points, c.pair ? kSampleLeft : kSampleMono, bits);
  SFSmpl *right =
      bank.sample("R", c.points, 2 * c.points, c.pair ? kSampleRight : kSampleMono, bits);
  // The stereo export is handed only the left sample, so the pair is joined here in both
  // directions.
  if (c.pair) {
    left->linked = right;
    right->linked = left;
  }
  // The halves get different fields on purpose: a pair must take its rate from the left and its
  // loop and key from the right. The mono case exports the right sample, which is why 22050 is
  // expected there.
  left->shdr.sampleRate = 48000;
  // Loop positions count from the start of the source, the exported ones from the start of the
  // sample. With 1000 points, 1002 and 1999 must come out as 2 and 999.
  right->shdr.loopStart = c.points + 2;
  right->shdr.loopEnd = 2 * c.points - 1;
  right->shdr.originalPitch = 67;
  const std::string out = dir.file("out.wav");
  ASSERT_EQ(c.pair ? sfSPSmplExport2Wave(bank.get(), left, out.c_str())
                   : sfSmplExport2Wave(bank.get(), right, out.c_str()),
            SF_OK);

  SF_INFO info{};
  SNDFILE *f = sf_open(out.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.with24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, c.pair ? 2 : 1);
  EXPECT_EQ(info.samplerate, c.pair ? 48000 : 22050);
  EXPECT_EQ(info.frames, static_cast<sf_count_t>(c.points));

  // The points, scaled to 32 bits by libsndfile.
  std::vector<int> frames(static_cast<std::size_t>(c.points) * info.channels);
  EXPECT_EQ(sf_readf_int(f, frames.data(), c.points), static_cast<sf_count_t>(c.points));
  const int shift = c.with24 ? 8 : 16;
  for (std::uint32_t i = 0; i < c.points; i += 97) {
    // A 16-bit bank keeps only the upper two bytes of a generated point: 0x123456 is expected as
    // 0x1234, which libsndfile scales to 0x12340000.
    const std::uint32_t l = c.with24 ? points[i] : points[i] >> 8;
    const std::uint32_t r = c.with24 ? points[c.points + i] : points[c.points + i] >> 8;
    if (c.pair) {
      EXPECT_EQ(static_cast<std::uint32_t>(frames[2 * i]), l << shift) << i;
      EXPECT_EQ(static_cast<std::uint32_t>(frames[2 * i + 1]), r << shift) << i;
    } else {
      EXPECT_EQ(static_cast<std::uint32_t>(frames[i]), r << shift) << i;
    }
  }

  SF_INSTRUMENT inst{};
  ASSERT_EQ(sf_command(f, SFC_GET_INSTRUMENT, &inst, sizeof inst), SF_TRUE);
  EXPECT_EQ(inst.basenote, 67);
  ASSERT_EQ(inst.loop_count, 1);
  EXPECT_EQ(inst.loops[0].mode, SF_LOOP_FORWARD);
  EXPECT_EQ(inst.loops[0].start, 2u);
  // libsndfile reports the loop end one past the last point played, as the SoundFont header
  // holds it.
  EXPECT_EQ(inst.loops[0].end, c.points - 1);
  sf_close(f);
}

// The odd case has 1001 points of 3 bytes, so its data chunk is 3003 bytes long and needs a RIFF
// pad byte.
INSTANTIATE_TEST_SUITE_P(Cases, SndfileReadsExport,
                         ::testing::Values(SndCase{"Mono16", false, false, 1000},
                                           SndCase{"Mono24Odd", true, false, 1001},
                                           SndCase{"Stereo16", false, true, 5000},
                                           SndCase{"Stereo24", true, true, 40001}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
