// A source file that another program replaced or edited between load and save: the save is
// refused with 3 (the bank's source can no longer be opened as the file it was loaded from),
// and nothing changes: not the other program's file, not the bank, no backup, no output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "model/info_items.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;
using Bytes = std::vector<unsigned char>;

Bytes bankBytes(std::int16_t level) {
  Sf2Builder b;
  b.version(2, 1).name("Source");
  const int s = b.sample("Wave", std::vector<std::int16_t>(200, level));
  b.preset("P", 0, 0).zone().instrumentId(b.instrument("I").zone().sampleId(s));
  return b.build();
}

enum class Change { ReplacedByRename, EditedInPlaceSameSize, Truncated };
enum class Target { Source, OtherPath };

struct ChangeCase {
  const char *name;
  Change change;
  bool closeFirst;  // sfClose before the change, so the save reopens the path
  Target target;
  std::uint32_t keepBackup;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.name; }
};

class SourceChanged : public ::testing::TestWithParam<ChangeCase> {
 protected:
  TempDir dir_;
  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
};

TEST_P(SourceChanged, RefusesTheSaveAndChangesNothing) {
  const ChangeCase &c = GetParam();
#if defined(_WIN32)
  if (c.change == Change::ReplacedByRename && !c.closeFirst) {
    GTEST_SKIP() << "Windows refuses to rename over a file that the bank holds open";
  }
#endif
  const std::string src = dir_.file("bank.sf2");
  writeFile(src, bankBytes(100));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(src.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  if (c.closeFirst) {
    ASSERT_EQ(sfClose(bank), SF_OK);
  }
  // The other program's file: the same size, other points.
  const Bytes theirs = bankBytes(-7);
  ASSERT_EQ(theirs.size(), readFile(src).size());
  switch (c.change) {
    case Change::ReplacedByRename:
      writeFile(dir_.file("new.sf2"), theirs);
      std::filesystem::rename(dir_.file("new.sf2"), src);
      break;
    case Change::EditedInPlaceSameSize: {
      // Written through the same file, with a modification time of its own.
      writeFile(src, theirs);
      std::filesystem::last_write_time(
          src, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
      break;
    }
    case Change::Truncated:
      std::filesystem::resize_file(src, 100);
      break;
  }
  const Bytes onDisk = readFile(src);
  std::uint32_t isft = 99;
  ASSERT_EQ(sfGetINFOSize(bank, 8, &isft), SF_OK);
  const std::string target = c.target == Target::Source ? src : dir_.file("copy.sf2");
  EXPECT_EQ(sfSaveAsToOrg(bank, target.c_str(), c.keepBackup, SF_SAVE_VERSION_201), SF_ERR_OPEN);
  // The points are read through the open handle, which still reaches the loaded file when only
  // the path was taken over: a copy elsewhere is then still the bank's own (see below).
  if (c.change != Change::ReplacedByRename || c.closeFirst) {
    EXPECT_EQ(sfSaveToTempFile(bank, dir_.file("temp.sf2").c_str(), 0, SF_SAVE_VERSION_201),
              SF_ERR_OPEN);
  }
  EXPECT_EQ(readFile(src), onDisk);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"bank.sf2"});
  EXPECT_TRUE(tmp_.entries().empty());
  std::uint32_t after = 0;
  ASSERT_EQ(sfGetINFOSize(bank, 8, &after), SF_OK);
  EXPECT_EQ(after, isft) << "the software stamp is not merged into a refused save";
  EXPECT_STREQ(bank->srcPath, src.c_str());
  (void)sfRelease(bank);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceChanged,
    ::testing::Values(
        ChangeCase{"ReplacedSaveOverIt", Change::ReplacedByRename, false, Target::Source, 0},
        ChangeCase{"ReplacedSaveOverItWithBackup", Change::ReplacedByRename, false, Target::Source,
                   1},
        ChangeCase{"ReplacedClosedSaveElsewhere", Change::ReplacedByRename, true, Target::OtherPath,
                   1},
        ChangeCase{"EditedSaveOverIt", Change::EditedInPlaceSameSize, false, Target::Source, 0},
        ChangeCase{"EditedSaveElsewhere", Change::EditedInPlaceSameSize, false, Target::OtherPath,
                   1},
        ChangeCase{"EditedClosedSaveElsewhere", Change::EditedInPlaceSameSize, true,
                   Target::OtherPath, 1},
        ChangeCase{"TruncatedSaveElsewhere", Change::Truncated, false, Target::OtherPath, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The bank's own saves and an unchanged source never count as a change; a source whose path was
// taken over while the bank still holds the loaded file open can still be saved elsewhere,
// which rescues the bank.
TEST(SourceUnchanged, SavesGoOnAndAReplacedPathStillLetsTheOpenBankBeSavedElsewhere) {
  TempDir dir;
  TempDir tmp;
  ScopedEnv tmpEnv("TMP", tmp.path().c_str());
  const std::string src = dir.file("bank.sf2");
  writeFile(src, bankBytes(100));
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(src.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  ASSERT_EQ(sfSave(bank, src.c_str()), SF_OK);
  ASSERT_EQ(sfSaveToOrg(bank, src.c_str(), 0), SF_OK);
  ASSERT_EQ(sfClose(bank), SF_OK);
  ASSERT_EQ(sfSave(bank, src.c_str()), SF_OK);
  (void)sfRelease(bank);
#if defined(_WIN32)
  GTEST_SKIP() << "Windows refuses to rename over a file that the bank holds open";
#endif
  // A bank freshly loaded holds its source open.
  ASSERT_EQ(sfOpen(src.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  // The path is taken over while the bank holds its own file open.
  const Bytes theirs = bankBytes(-7);
  writeFile(dir.file("new.sf2"), theirs);
  std::filesystem::rename(dir.file("new.sf2"), src);
  EXPECT_EQ(sfSave(bank, src.c_str()), SF_ERR_OPEN);
  EXPECT_EQ(readFile(src), theirs);
  ASSERT_EQ(sfSaveAsToOrg(bank, dir.file("rescued.sf2").c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(readFile(src), theirs);
  SFBankHandle rescued = nullptr;
  ASSERT_EQ(sfOpen(dir.file("rescued.sf2").c_str(), &rescued), SF_OK);
  ASSERT_EQ(sfLoadFile(rescued), SF_OK);
  SFSmplHandle s = nullptr;
  ASSERT_EQ(sfSmplGetFirst(rescued, &s), SF_OK);
  char *extracted = nullptr;
  ASSERT_EQ(sfSmplExtract(rescued, s, &extracted), SF_OK);
  const Bytes data = readFile(extracted);
  std::remove(extracted);
  std::free(extracted);
  ASSERT_EQ(data.size(), 28u + 400u);
  EXPECT_EQ(data[28], 100) << "the points are the bank's own, not the other program's";
  (void)sfRelease(rescued);
  (void)sfRelease(bank);
}

}  // namespace
