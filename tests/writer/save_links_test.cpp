// Saves onto a path that is a symbolic link write beside the file the link leads to and replace
// that file: the link stays a link. A replaced file keeps its mode and owner; a file with several
// hard links is replaced under the name the save was given only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;
namespace fs = std::filesystem;

Bytes smallBank(const std::string &name) {
  Sf2Builder b;
  b.version(2, 1).name(name);
  const int s = b.sample("Wave", std::vector<std::int16_t>(300, 11)).loop(10, 290);
  b.preset("Preset", 0, 0).zone().instrumentId(b.instrument("Inst").zone().sampleId(s));
  return b.build();
}

bool holds(const Bytes &file, const std::string &text) {
  return std::search(file.begin(), file.end(), text.begin(), text.end()) != file.end();
}

class SaveLinks : public ::testing::Test {
 protected:
  // Loads `path`, writes a comment that marks the new content into it.
  SFBankHandle loadAndEdit(const std::string &path) {
    SFBankHandle bank = nullptr;
    EXPECT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    if (bank == nullptr) return nullptr;
    EXPECT_EQ(sfLoadFile(bank), SF_OK);
    EXPECT_EQ(sfSetINFO(bank, 10, "edited by the save"), SF_OK);
    return bank;
  }

  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
  TempDir dir_;
};

struct LinkCase {
  const char *name;
  bool loadThroughLink;  // the bank's source is the link (a save over the source)
  bool keepBackup;
  friend void PrintTo(const LinkCase &c, std::ostream *os) { *os << c.name; }
};

class SaveOntoLink : public SaveLinks, public ::testing::WithParamInterface<LinkCase> {};

// dir/link.sf2 -> hop.sf2 -> real/bank.sf2 (relative links, each read from its own directory).
TEST_P(SaveOntoLink, TheLinkStaysAndTheFileItNamesGetsTheBank) {
  const LinkCase &c = GetParam();
  fs::create_directory(dir_.file("real"));
  const std::string real = dir_.file("real/bank.sf2");
  writeFile(real, smallBank("Old"));
  fs::create_symlink("real/bank.sf2", dir_.file("hop.sf2"));
  fs::create_symlink("hop.sf2", dir_.file("link.sf2"));
  const Bytes old = readFile(real);
  writeFile(dir_.file("other.sf2"), smallBank("Other"));
  const std::string link = dir_.file("link.sf2");
  SFBankHandle bank = loadAndEdit(c.loadThroughLink ? link : dir_.file("other.sf2"));
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(sfSaveToOrg(bank, link.c_str(), c.keepBackup ? 1 : 0), SF_OK);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "hop.sf2");
  EXPECT_EQ(fs::read_symlink(dir_.file("hop.sf2")), "real/bank.sf2");
  EXPECT_TRUE(holds(readFile(real), "edited by the save"));
  std::vector<std::string> inReal = {"bank.sf2"};
  if (c.loadThroughLink && c.keepBackup) {
    inReal.insert(inReal.begin(), "bank.bak");
    EXPECT_EQ(readFile(dir_.file("real/bank.bak")), old) << "the backup lies beside the file";
  }
  std::vector<std::string> entries;
  for (const auto &e : fs::directory_iterator(dir_.file("real"))) {
    entries.push_back(e.path().filename().string());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, inReal);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"hop.sf2", "link.sf2", "other.sf2", "real"}));
  // The bank reads its samples from the new file through the path it was given.
  char *extracted = nullptr;
  SFSmplHandle sample = nullptr;
  ASSERT_EQ(sfSmplGetFirst(bank, &sample), SF_OK);
  EXPECT_EQ(sfSmplExtract(bank, sample, &extracted), SF_OK);
  if (extracted != nullptr) {
    ::unlink(extracted);
    free(extracted);
  }
  (void)sfRelease(bank);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOntoLink,
                         ::testing::Values(LinkCase{"OverTheSourceWithBackup", true, true},
                                           LinkCase{"OverTheSource", true, false},
                                           LinkCase{"FromAnotherBank", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The replaced file keeps its permission bits and its owner and group (which only a process
// allowed to give files away can keep for another user's file).
TEST_F(SaveLinks, AReplacedFileKeepsModeAndOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs the superuser";
  const std::string target = dir_.file("theirs.sf2");
  writeFile(target, smallBank("Theirs"));
  ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  for (bool over : {false, true}) {
    SCOPED_TRACE(over ? "over the source" : "from another bank");
    writeFile(dir_.file("mine.sf2"), smallBank("Mine"));
    SFBankHandle bank = loadAndEdit(over ? target : dir_.file("mine.sf2"));
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(sfSaveToOrg(bank, target.c_str(), 0), SF_OK);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(holds(readFile(target), "edited by the save"));
    (void)sfRelease(bank);
  }
}

// A file with a second hard link: the save replaces the name it was given; the other name keeps
// the old content (as the header documents).
TEST_F(SaveLinks, AHardLinkedTargetIsReplacedUnderTheGivenNameOnly) {
  const std::string target = dir_.file("bank.sf2");
  writeFile(target, smallBank("Old"));
  fs::create_hard_link(target, dir_.file("alias.sf2"));
  const Bytes old = readFile(target);
  writeFile(dir_.file("mine.sf2"), smallBank("Mine"));
  SFBankHandle bank = loadAndEdit(dir_.file("mine.sf2"));
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(sfSave(bank, target.c_str()), SF_OK);
  EXPECT_TRUE(holds(readFile(target), "edited by the save"));
  EXPECT_EQ(readFile(dir_.file("alias.sf2")), old);
  (void)sfRelease(bank);
}

}  // namespace
