// Temporary names: directory choice, prefix and counter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "platform/files.h"
#include "test_support.h"

using namespace tarvo::platform;
using tarvo::test::ScopedEnv;
using tarvo::test::TempDir;

namespace {

// Makes a temporary file, closes it and returns its name; the file stays.
std::string makeName() {
  char *name = nullptr;
  FileHandle h = kNoFile;
  EXPECT_EQ(tempFileCreate(&name, &h), 0);
  EXPECT_NE(h, kNoFile);
  if (h != kNoFile) {
    EXPECT_EQ(fileClose(&h), 0);
  }
  std::string s = name != nullptr ? name : "";
  std::free(name);
  return s;
}

std::string dirOf(const std::string &path) { return path.substr(0, path.rfind('/')); }
std::string baseOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

TEST(TempName, UsesTmpWhenItIsADirectory) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  const std::string name = makeName();
  EXPECT_EQ(dirOf(name), dir.path());
  EXPECT_TRUE(std::regex_match(baseOf(name), std::regex("~SF2[0-9]+")));
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0) << "the file is made with its name";
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a temporary file in a shared directory is private";
}

TEST(TempName, TrailingSeparatorIsNotDoubled) {
  TempDir dir;
  const std::string withSlash = dir.path() + "/";
  ScopedEnv tmp("TMP", withSlash.c_str());
  EXPECT_EQ(dirOf(makeName()), dir.path());
}

TEST(TempName, SkipsNamesThatExist) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  const std::string first = makeName();
  // Occupy the next dozen numbers; the name made must be none of them.
  const int n = std::stoi(baseOf(first).substr(4));
  for (int i = 1; i <= 12; ++i) {
    tarvo::test::writeFile(dir.file("~SF2" + std::to_string(n + i)), {0});
  }
  const std::string next = makeName();
  EXPECT_EQ(std::stoi(baseOf(next).substr(4)), n + 13);
  EXPECT_EQ(tarvo::test::readFile(dir.file("~SF2" + std::to_string(n + 1))),
            std::vector<unsigned char>{0})
      << "a file that was there is left alone";
}

// The name is taken by creating the file, so a name that exists as anything (a dangling link
// that an exists-test would miss included) is passed over and never written through.
TEST(TempName, NeverOpensWhatIsThere) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  const int n = std::stoi(baseOf(makeName()).substr(4));
  const std::string linkTarget = dir.file("elsewhere");
  ASSERT_EQ(symlink(linkTarget.c_str(), dir.file("~SF2" + std::to_string(n + 1)).c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("~SF2" + std::to_string(n + 2)).c_str(), 0700), 0);
  EXPECT_EQ(std::stoi(baseOf(makeName()).substr(4)), n + 3);
  EXPECT_FALSE(tarvo::test::fileExists(linkTarget));
}

// Past 9999 the numbers go on with more digits: the 10,001st name of a process is made like the
// first, and the numbers below are not tried again.
TEST(TempName, GoesOnPast9999WithMoreDigits) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  tempCounterSet(9998);
  EXPECT_EQ(baseOf(makeName()), "~SF29998");
  EXPECT_EQ(baseOf(makeName()), "~SF29999");
  EXPECT_EQ(baseOf(makeName()), "~SF210000");
  tarvo::test::writeFile(dir.file("~SF210002"), {0});
  EXPECT_EQ(baseOf(makeName()), "~SF210001");
  EXPECT_EQ(baseOf(makeName()), "~SF210003") << "a taken name is passed over as below 10000";
  tempCounterSet(4294967295u);
  EXPECT_EQ(baseOf(makeName()), "~SF24294967295");
  EXPECT_EQ(baseOf(makeName()), "~SF20") << "after the largest number the counter starts again";
}

TEST(TempName, FailsWithNothingLeftWhenTheDirectoryRefuses) {
  TempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  fileFailAt(FileOp::Create, 1);
  char *name = reinterpret_cast<char *>(1);
  FileHandle h = 7;
  EXPECT_EQ(tempFileCreate(&name, &h), 1);
  fileFaultsClear();
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(h, kNoFile);
  EXPECT_TRUE(dir.entries().empty());
}

// Without a usable TMP the name falls back to <root>/MORLAN2 when it exists, else to the root,
// else to the current directory.
TEST(TempName, FallsBackWhenTmpIsUnsetOrNotADirectory) {
  TempDir root;
  tarvo::test::writeFile(root.file("plain-file"), {0});
  const std::string notDir = root.file("plain-file");
  tempRootSet(root.path().c_str());
  for (const char *value :
       {static_cast<const char *>(nullptr), "", "/no/such/dir", notDir.c_str()}) {
    ScopedEnv tmp("TMP", value);
    EXPECT_EQ(dirOf(makeName()), root.path()) << (value ? value : "(unset)");
  }
  ASSERT_EQ(mkdir(root.file("MORLAN2").c_str(), 0777), 0);
  {
    ScopedEnv tmp("TMP", nullptr);
    EXPECT_EQ(dirOf(makeName()), root.file("MORLAN2"));
  }
  const std::string missingRoot = root.file("gone");
  tempRootSet(missingRoot.c_str());
  {
    ScopedEnv tmp("TMP", nullptr);
    EXPECT_EQ(makeName().rfind("./~SF2", 0), 0u);
  }
  tempRootSet(nullptr);
}

}  // namespace
