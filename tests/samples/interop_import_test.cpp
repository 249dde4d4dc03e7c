// WAV files written by libsndfile and by sox, independent writers, import with the right points,
// loop and pitch; the files they write that the engine refuses (24-bit and multichannel
// WAVE_FORMAT_EXTENSIBLE, floating point) give 4096.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../samples/sample_fixture.h"
#include "wav_builder.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Imports WAV files made by other programs and checks the samples that result. A test writes a
// file through libsndfile or the sox command, imports it into a hand-built bank, and compares the
// sample data file, decoded here byte by byte, with libsndfile's own reading of the same WAV. Loop
// and key are checked apart from the points. For refused formats the test expects the error code
// and an empty temporary directory.
constexpr const char *kSox = "/usr/bin/sox";

// The points of a WAV file as libsndfile reads them, per channel, at the file's own width
// (libsndfile scales to 32 bits; the shift undoes it).
std::vector<std::vector<std::int32_t>> readPoints(const std::string &path, int bits) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  // An unreadable file gives no channels, which the caller's channel count check then reports.
  if (f == nullptr) return {};
  std::vector<int> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_int(f, frames.data(), info.frames);
  sf_close(f);
  std::vector<std::vector<std::int32_t>> out(static_cast<std::size_t>(info.channels));
  // The shift is 16 for 8-bit and 16-bit files and 8 for 24-bit ones. An 8-bit 0x90 is 0x10 above
  // the midpoint, is read as 0x10000000 and becomes 0x1000, the widened point the import must
  // store.
  const int shift = 32 - (bits == 8 ? 16 : bits);  // 8-bit data becomes 16-bit points
  for (std::size_t i = 0; i < frames.size(); ++i)
    out[i % info.channels].push_back(frames[i] >> shift);
  return out;
}

// A sample data file's points as signed values.
std::vector<std::int32_t> dataPoints(const SFSmpl *s) {
  const auto bytes = readFile(s->dataFile);
  const int w = s->bitSize / 8;
  std::vector<std::int32_t> out;
  // The points start after a 28-byte header. Requiring a whole point to fit leaves out the single
  // pad byte that follows an odd number of 24-bit points.
  for (std::size_t at = 28; at + w <= bytes.size(); at += w) {
    std::int32_t v = 0;
    for (int i = 0; i < w; ++i) v |= bytes[at + i] << (8 * i);
    // Sign extension from the point's own width: for 3 bytes, 0xFFFFFF has bit 23 set, so 1 << 24
    // is taken off and the result is -1.
    if (v & (1 << (8 * w - 1))) v -= 1 << (8 * w);
    out.push_back(v);
  }
  return out;
}

class Interop : public ::testing::Test {
 protected:
  SFErr import(const std::string &path, SFSmpl **out) {
    const std::string name = nameField("Take");
    return sfImportSmplWave(path.c_str(), bank.get(), name.c_str(), out);
  }

  // Imports and checks every channel's points against libsndfile's reading of the same file.
  SFSmpl *importAndCompare(const std::string &path, int bits, int channels, std::uint32_t rate) {
    // Mismatches are recorded without stopping, but a failed import returns null, so callers must
    // test the result before they use it.
    SFSmpl *s = nullptr;
    EXPECT_EQ(import(path, &s), SF_OK);
    if (s == nullptr) return nullptr;
    const auto expected = readPoints(path, bits);
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(channels));
    // A stereo import hands back one sample; the other channel is reached through its link.
    std::vector<SFSmpl *> made = {s};
    if (channels == 2) made.push_back(s->linked);
    // Bounded by both lists, so a wrong channel count, already recorded above, does not lead to an
    // index past the end.
    for (std::size_t c = 0; c < made.size() && c < expected.size(); ++c) {
      EXPECT_NE(made[c], nullptr);
      if (made[c] == nullptr) continue;
      EXPECT_EQ(made[c]->shdr.sampleRate, rate);
      EXPECT_EQ(made[c]->bitSize, bits == 24 ? 24u : 16u);
      // The end equals the number of points because an imported sample's positions count from the
      // start of its own data file.
      EXPECT_EQ(made[c]->shdr.end, expected[c].size());
      EXPECT_EQ(dataPoints(made[c]), expected[c]) << "channel " << c;
    }
    return s;
  }

  TempDir dir;
  // Kept apart from the directory of the WAV files, so that an emptiness check sees only what the
  // import left behind. It must be declared before env, whose initializer takes its path. Members
  // are destroyed in reverse order, so the bank goes while TMP and both directories still exist.
  TempDir tmp;
  ScopedEnv env{"TMP", tmp.path().c_str()};
  HandBank bank;
};

struct SndCase {
  const char *name;
  int subtype;  // SF_FORMAT_PCM_U8, _16, _24
  // Must agree with the subtype, since it selects the shift in readPoints and the width expected
  // of the sample.
  int bits;
  int channels;
  bool sampler;
  bool info;  // a LIST INFO chunk
  friend void PrintTo(const SndCase &c, std::ostream *os) { *os << c.name; }
};

class LibsndfileWritten : public Interop, public ::testing::WithParamInterface<SndCase> {};

TEST_P(LibsndfileWritten, ImportsWithTheRightPointsLoopAndPitch) {
  const SndCase &c = GetParam();
  const std::string path = dir.file("snd.wav");
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = c.channels;
  info.format = SF_FORMAT_WAV | c.subtype;
  SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  if (c.info) sf_set_string(f, SF_STR_TITLE, "An odd title");
  if (c.sampler) {
    SF_INSTRUMENT inst{};
    inst.basenote = 66;
    inst.velocity_hi = inst.key_hi = 127;
    inst.loop_count = 1;
    inst.loops[0].mode = SF_LOOP_FORWARD;
    inst.loops[0].start = 100;
    inst.loops[0].end = 900;  // one past the last point played, as libsndfile counts it
    ASSERT_EQ(sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst), SF_TRUE);
  }
  std::vector<double> frames(3000 * static_cast<std::size_t>(c.channels));
  // The i % 2 term shifts every second value by one radian. In a stereo file that is the right
  // channel, so swapped or doubled channels would not compare equal.
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i] = 0.8 * std::sin(0.013 * double(i) + (i % 2));
  ASSERT_EQ(sf_writef_double(f, frames.data(), 3000), 3000);
  // Closing completes the file, so it has to come before the import opens the same path.
  sf_close(f);

  SFSmpl *s = importAndCompare(path, c.bits, c.channels, 22050);
  ASSERT_NE(s, nullptr);
  // Without a sampler chunk the loop is set 8 points in from either end, 3000 - 8 = 2992, and the
  // key is 60. With one, the loop end is taken over unchanged, as both sides count it one past the
  // last point.
  EXPECT_EQ(s->shdr.loopStart, c.sampler ? 100u : 8u);
  EXPECT_EQ(s->shdr.loopEnd, c.sampler ? 900u : 2992u);
  EXPECT_EQ(s->shdr.originalPitch, c.sampler ? 66 : 60);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibsndfileWritten,
    ::testing::Values(SndCase{"Mono8", SF_FORMAT_PCM_U8, 8, 1, false, false},
                      SndCase{"Mono16", SF_FORMAT_PCM_16, 16, 1, false, false},
                      SndCase{"Mono24", SF_FORMAT_PCM_24, 24, 1, false, false},
                      SndCase{"Stereo8", SF_FORMAT_PCM_U8, 8, 2, true, false},
                      SndCase{"Stereo16", SF_FORMAT_PCM_16, 16, 2, false, true},
                      SndCase{"Stereo24", SF_FORMAT_PCM_24, 24, 2, true, true},
                      SndCase{"Mono16SamplerAndInfo", SF_FORMAT_PCM_16, 16, 1, true, true},
                      SndCase{"Mono24Sampler", SF_FORMAT_PCM_24, 24, 1, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Interop, LibsndfileFloatingPointIsRefused) {
  const std::string path = dir.file("float.wav");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> v(100, 0.25f);
  sf_writef_float(f, v.data(), 100);
  sf_close(f);
  SFSmpl *s = nullptr;
  EXPECT_EQ(import(path, &s), SF_ERR_FORMAT);
  // A refused import must not leave a sample data file behind.
  EXPECT_TRUE(tmp.entries().empty());
}

struct SoxCase {
  const char *name;
  int bits;
  int channels;
  SFErr expected;
  friend void PrintTo(const SoxCase &c, std::ostream *os) { *os << c.name; }
};

class SoxWritten : public Interop, public ::testing::WithParamInterface<SoxCase> {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the body can start sox without
  // checking for it again.
  void SetUp() override {
    if (!fileExists(kSox)) GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
  }
};

TEST_P(SoxWritten, PlainPcmImportsAndExtensibleIsRefused) {
  const SoxCase &c = GetParam();
  const std::string path = dir.file("sox.wav");
  // sox gets no input file (-n) and synthesizes the tones itself. In a stereo file the channels
  // get 440 and 660 Hz, so they can be told apart.
  const std::string command = std::string(kSox) + " -q -n -r 16000 -b " + std::to_string(c.bits) +
                              " -c " + std::to_string(c.channels) + " '" + path +
                              "' synth 0.25 sine 440 sine 660 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  if (c.expected != SF_OK) {
    SFSmpl *s = nullptr;
    EXPECT_EQ(import(path, &s), c.expected);
    EXPECT_TRUE(tmp.entries().empty());
    return;
  }
  SFSmpl *s = importAndCompare(path, c.bits, c.channels, 16000);
  ASSERT_NE(s, nullptr);
  // 0.25 s at 16000 Hz is 4000 points.
  EXPECT_EQ(s->shdr.end, 4000u);
  EXPECT_EQ(s->shdr.originalPitch, 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoxWritten,
                         ::testing::Values(SoxCase{"Mono8", 8, 1, SF_OK},
                                           SoxCase{"Mono16", 16, 1, SF_OK},
                                           SoxCase{"Stereo8", 8, 2, SF_OK},
                                           SoxCase{"Stereo16", 16, 2, SF_OK},
                                           SoxCase{"Mono24IsExtensible", 24, 1, SF_ERR_FORMAT},
                                           SoxCase{"FourChannels", 16, 4, SF_ERR_FORMAT}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
