// Every read of sample data from a bank's source checks that the source is still the file the
// bank was loaded from: when another program has changed it (here only its modification time,
// as `touch` does), exports, extraction, imports from that bank and the duplicate tests that
// read it are refused with 3, and nothing changes: neither bank, nor the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "wav_builder.h"
#include "xbank_fixture.h"

namespace {

using namespace tarvo;
using namespace tarvo::test;

enum class Touched { Source, Destination };

struct ChangedCase {
  const char *name;
  Touched touched;
  // The operation on the source bank's sample, instrument and preset and the destination bank.
  std::function<SFErr(SFBank *src, SFBank *dst, const std::string &dir)> op;
  friend void PrintTo(const ChangedCase &c, std::ostream *os) { *os << c.name; }
};

const std::string kName = nameField("Copy");

SFErr exportWave(SFBank *src, SFBank *, const std::string &dir) {
  return sfSmplExport2Wave(src, sampleNamed(src, "Wave"), (dir + "/out.wav").c_str());
}
SFErr exportPair(SFBank *src, SFBank *, const std::string &dir) {
  return sfSPSmplExport2Wave(src, sampleNamed(src, "Wave"), (dir + "/out.wav").c_str());
}
SFErr extract(SFBank *src, SFBank *, const std::string &) {
  char *path = nullptr;
  const SFErr err = sfSmplExtract(src, sampleNamed(src, "Wave"), &path);
  if (path != nullptr) {
    std::filesystem::remove(path);
    std::free(path);
  }
  return err;
}
SFErr importSample(SFBank *src, SFBank *dst, const std::string &) {
  SFSmplHandle out = nullptr;
  return sfImportSmplSF2(src, sampleNamed(src, "Wave"), dst, kName.c_str(), &out);
}
SFErr importInstr(SFBank *src, SFBank *dst, const std::string &) {
  SFInstrHandle out = nullptr;
  return sfImportInstr(src, instrNamed(src, "I"), dst, kName.c_str(), &out);
}
SFErr importPreset(SFBank *src, SFBank *dst, const std::string &) {
  SFPresetHandle out = nullptr;
  return sfImportPreset(src, presetNamed(src, "P"), dst, 5, 7, kName.c_str(), &out);
}
// The destination's duplicate test reads the destination's samples.
SFErr importSampleChecked(SFBank *src, SFBank *dst, const std::string &dir) {
  EXPECT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  return importSample(src, dst, dir);
}
SFErr importInstrChecked(SFBank *src, SFBank *dst, const std::string &dir) {
  EXPECT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  return importInstr(src, dst, dir);
}
// A WAV of the sample's rate and length, so that the duplicate test reads the sample's points.
SFErr importWaveChecked(SFBank *, SFBank *dst, const std::string &dir) {
  EXPECT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  const std::string wav = dir + "/in.wav";
  const auto points = tone(300, 3);
  WavBuilder()
      .format(1, 1, 22050, 16)
      .data(pcmBytes(std::vector<std::int32_t>(points.begin(), points.end()), 2))
      .write(wav);
  SFSmplHandle out = nullptr;
  const SFErr err = sfImportSmplWave(wav.c_str(), dst, kName.c_str(), &out);
  std::filesystem::remove(wav);
  return err;
}

class ChangedSource : public XbankTest, public ::testing::WithParamInterface<ChangedCase> {};

TEST_P(ChangedSource, ReadIsRefusedAndNothingChanges) {
  const ChangedCase &c = GetParam();
  auto build = [](Sf2Builder &b) {
    b.version(2, 1).name("Bank");
    const int s = b.sample("Wave", tone(300, 3)).rate(22050).loop(10, 290);
    b.preset("P", 0, 0).zone().instrumentId(b.instrument("I").zone().sampleId(s));
  };
  Sf2Builder a;
  build(a);
  Sf2Builder b;
  build(b);
  SFBank *src = load(a, "src.sf2");
  SFBank *dst = load(b, "dst.sf2");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  const std::string touched = dir.file(c.touched == Touched::Source ? "src.sf2" : "dst.sf2");
  std::filesystem::last_write_time(
      touched, std::filesystem::last_write_time(touched) + std::chrono::seconds(1));
  const std::string srcBefore = bankState(src);
  const std::string dstBefore = bankState(dst);
  const auto files = dir.entries();
  EXPECT_EQ(c.op(src, dst, dir.path()), SF_ERR_OPEN);
  EXPECT_EQ(bankState(src), srcBefore);
  EXPECT_EQ(bankState(dst), dstBefore);
  EXPECT_EQ(dir.entries(), files);
  EXPECT_EQ(tempCount(), 0u);

  // The way out: the bank takes the file as it is now.
  SFBank *changed = c.touched == Touched::Source ? src : dst;
  ASSERT_EQ(sfClose(changed), SF_OK);
  ASSERT_EQ(sfChangeIntSrcFile(changed, touched.c_str()), SF_OK);
  const SFErr again = c.op(src, dst, dir.path());
  EXPECT_NE(again, SF_ERR_OPEN);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ChangedSource,
    ::testing::Values(
        ChangedCase{"Export", Touched::Source, exportWave},
        ChangedCase{"PairExport", Touched::Source, exportPair},
        ChangedCase{"Extract", Touched::Source, extract},
        ChangedCase{"ImportSample", Touched::Source, importSample},
        ChangedCase{"ImportInstrument", Touched::Source, importInstr},
        ChangedCase{"ImportPreset", Touched::Source, importPreset},
        ChangedCase{"DuplicateTestOfImport", Touched::Destination, importSampleChecked},
        ChangedCase{"DuplicateTestOfInstrumentImport", Touched::Destination, importInstrChecked},
        ChangedCase{"DuplicateTestOfWavImport", Touched::Destination, importWaveChecked}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
