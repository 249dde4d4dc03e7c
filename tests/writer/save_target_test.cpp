// Which file a save writes over is decided by the file system, not by how the target is spelt:
// a save must never truncate the file its bank still reads its samples from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;

Bytes smallBank() {
  Sf2Builder b;
  b.version(2, 1).name("Target");
  std::vector<std::int16_t> points(300);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<std::int16_t>(i * 97);
  const int s = b.sample("Wave", points).loop(10, 290);
  const int i = b.instrument("Inst").zone().sampleId(s);
  b.preset("Preset", 0, 0).zone().instrumentId(i);
  return b.build();
}

SFBankHandle load(const std::string &path) {
  SFBankHandle bank = nullptr;
  EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  if (bank != nullptr) {
    EXPECT_EQ(sfLoadFile(bank), SF_OK);
  }
  return bank;
}

// The first sample's 16-bit points as the bank now reads them.
std::vector<unsigned char> samplePoints(SFBankHandle bank) {
  SFSmplHandle sample = nullptr;
  EXPECT_EQ(sfSmplGetFirst(bank, &sample), SF_OK);
  char *extracted = nullptr;
  EXPECT_EQ(sfSmplExtract(bank, sample, &extracted), SF_OK);
  if (extracted == nullptr) return {};
  Bytes file = readFile(extracted);
  ::unlink(extracted);
  free(extracted);
  return Bytes(file.begin() + 28, file.end());
}

class SaveTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(path_, smallBank());
    bank_ = load(path_);
    points_ = samplePoints(bank_);
    ASSERT_EQ(points_.size(), 600u);
  }
  void TearDown() override { (void)sfRelease(bank_); }

  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
  TempDir dir_;
  std::string path_ = dir_.file("ref.sf2");
  SFBankHandle bank_ = nullptr;
  Bytes points_;
};

TEST_F(SaveTarget, SameFileSpeltDifferentlyIsASaveOverTheSource) {
  const Bytes original = readFile(path_);
  const std::string spelt = dir_.path() + "/./ref.sf2";
  ASSERT_EQ(sfSave(bank_, spelt.c_str()), SF_OK);
  EXPECT_EQ(readFile(dir_.file("ref.bak")), original);
  EXPECT_EQ(samplePoints(bank_), points_);
  SFBankHandle reloaded = load(path_);
  EXPECT_EQ(samplePoints(reloaded), points_);
  (void)sfRelease(reloaded);
}

TEST_F(SaveTarget, HardLinkToTheSourceIsASaveOverTheSource) {
  const std::string link = dir_.file("alias.sf2");
  std::filesystem::create_hard_link(path_, link);
  ASSERT_EQ(sfSaveToOrg(bank_, link.c_str(), 0), SF_OK);
  EXPECT_EQ(samplePoints(bank_), points_);
  SFBankHandle reloaded = load(link);
  EXPECT_EQ(samplePoints(reloaded), points_);
  (void)sfRelease(reloaded);
}

#if !defined(_WIN32)
// Names are case-sensitive here: a name that differs in case is another file.
TEST_F(SaveTarget, OtherFileWhoseNameDiffersInCaseIsAnotherTarget) {
  const Bytes original = readFile(path_);
  const std::string other = dir_.file("Ref.sf2");
  writeFile(other, {'o', 'l', 'd'});
  ASSERT_EQ(sfSave(bank_, other.c_str()), SF_OK);
  EXPECT_EQ(readFile(path_), original) << "the source must stay as it was";
  EXPECT_FALSE(fileExists(dir_.file("Ref.bak")));
  EXPECT_EQ(samplePoints(bank_), points_);
  SFBankHandle reloaded = load(other);
  EXPECT_EQ(samplePoints(reloaded), points_);
  (void)sfRelease(reloaded);
}

TEST_F(SaveTarget, MissingTargetWhoseNameDiffersInCaseIsCreated) {
  const Bytes original = readFile(path_);
  const std::string other = dir_.file("REF.SF2");
  ASSERT_EQ(sfSave(bank_, other.c_str()), SF_OK);
  EXPECT_EQ(readFile(path_), original);
  EXPECT_TRUE(fileExists(other));
  EXPECT_EQ(samplePoints(bank_), points_);
}
#else
// Names are not case-sensitive on Windows: a name that differs in case is the source itself,
// saved over as such (never truncated while the bank reads from it).
TEST_F(SaveTarget, NameDifferingInCaseIsTheSource) {
  ASSERT_EQ(sfSaveToOrg(bank_, dir_.file("REF.SF2").c_str(), 0), SF_OK);
  EXPECT_EQ(samplePoints(bank_), points_);
  SFBankHandle reloaded = load(path_);
  EXPECT_EQ(samplePoints(reloaded), points_);
  (void)sfRelease(reloaded);
}
#endif

// The temporary save file is created exclusively: a file of the user's that happens to carry its
// name (or the save file of another process saving beside the same bank) is passed over for the
// next name of the pattern and never truncated.
TEST_F(SaveTarget, TakenTemporarySaveNamesAreLeftAlone) {
  const Bytes mine = {'m', 'i', 'n', 'e'};
  writeFile(dir_.file("~ef.tmp"), mine);
  writeFile(dir_.file("~ef1.tmp"), mine);
  ASSERT_EQ(sfSaveToOrg(bank_, path_.c_str(), 0), SF_OK);
  EXPECT_EQ(readFile(dir_.file("~ef.tmp")), mine);
  EXPECT_EQ(readFile(dir_.file("~ef1.tmp")), mine);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"ref.sf2", "~ef.tmp", "~ef1.tmp"}));
  EXPECT_EQ(samplePoints(bank_), points_);
}

#if !defined(_WIN32)  // Windows paths stop at 260 characters (MAX_PATH)
// A source whose path is too long for the save names cannot be saved over; the refusal must
// leave it intact rather than write it directly and truncate it.
TEST_F(SaveTarget, SourceTooLongForTheSaveNamesIsRefusedIntact) {
  std::string deep = dir_.path();
  while (deep.size() < 300) {
    deep += "/dddddddddddddddddddddddddddddd";
    ASSERT_TRUE(std::filesystem::create_directory(deep));
  }
  const std::string longPath = deep + "/ref.sf2";
  writeFile(longPath, smallBank());
  const Bytes original = readFile(longPath);
  SFBankHandle bank = load(longPath);
  ASSERT_NE(bank, nullptr);
  EXPECT_NE(sfSave(bank, longPath.c_str()), SF_OK);
  EXPECT_EQ(readFile(longPath), original);
  EXPECT_EQ(samplePoints(bank), points_);
  (void)sfRelease(bank);
}
#endif

}  // namespace

namespace {

// A loaded sample whose end lies before its start has no points. The saved header must say so
// (end = start) rather than wrap the length, or the engine could not read its own file back.
// Found by the save fuzz target.
TEST(SaveBadPositions, SampleEndingBeforeItsStartIsSavedEmptyAndReloads) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  Sf2Builder b;
  b.version(2, 1).name("Bad");
  const int good = b.sample("Good", std::vector<std::int16_t>(40, 5));
  const int bad = b.sample("Backwards", std::vector<std::int16_t>(20, 7)).positions(90, 80, 85, 88);
  b.instrument("Inst").zone().sampleId(good).zone().sampleId(bad);
  writeFile(dir.file("in.sf2"), b.build());
  SFBankHandle bank = load(dir.file("in.sf2"));
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(sfSaveAsToOrg(bank, dir.file("out.sf2").c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  (void)sfRelease(bank);
  SFBankHandle reloaded = load(dir.file("out.sf2"));
  ASSERT_NE(reloaded, nullptr);
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfSmplGetFirst(reloaded, &s), SF_OK);
  ASSERT_EQ(sfSmplGetNext(s, &s), SF_OK);
  std::uint32_t start = 0, end = 1;
  ASSERT_EQ(sfSmplGetData(s, 2, 4, &start), SF_OK);
  ASSERT_EQ(sfSmplGetData(s, 3, 4, &end), SF_OK);
  EXPECT_EQ(start, 86u);  // after the first sample's 40 points and 46 zero points
  EXPECT_EQ(end, start);
  (void)sfRelease(reloaded);
}

}  // namespace
