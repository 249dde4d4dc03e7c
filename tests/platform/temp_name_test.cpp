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

std::string makeName() {
  char *name = nullptr;
  EXPECT_EQ(tempName(&name), 0);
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
  EXPECT_TRUE(std::regex_match(baseOf(name), std::regex("~SF2[0-9]{1,4}")));
  EXPECT_FALSE(tarvo::test::fileExists(name)) << "only the name is made";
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
    tarvo::test::writeFile(dir.file("~SF2" + std::to_string((n + i) % 10000)), {0});
  }
  const std::string next = makeName();
  EXPECT_FALSE(tarvo::test::fileExists(next));
  EXPECT_EQ(std::stoi(baseOf(next).substr(4)), (n + 13) % 10000);
}

// Without a usable TMP the name falls back to <root>/MORLAN2 when it exists, else to the root,
// else to the current directory.
TEST(TempName, FallsBackWhenTmpIsUnsetOrNotADirectory) {
  TempDir root;
  tarvo::test::writeFile(root.file("plain-file"), {0});
  const std::string notDir = root.file("plain-file");
  tempRootSet(root.path().c_str());
  for (const char *value : {static_cast<const char *>(nullptr), "", "/no/such/dir", notDir.c_str()}) {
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
