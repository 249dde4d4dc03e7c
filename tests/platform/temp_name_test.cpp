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

// Without a usable TMP the name falls back to /tmp/MORLAN2, then to /tmp.
TEST(TempName, FallsBackWhenTmpIsUnsetOrNotADirectory) {
  TempDir dir;
  tarvo::test::writeFile(dir.file("plain-file"), {0});
  const std::string morlan = "/tmp/MORLAN2";
  const bool morlanExisted = isDirectory(morlan.c_str());
  for (const char *value : {static_cast<const char *>(nullptr), "", "/no/such/dir"}) {
    ScopedEnv tmp("TMP", value);
    EXPECT_EQ(dirOf(makeName()), morlanExisted ? morlan : "/tmp");
  }
  {
    const std::string notDir = dir.file("plain-file");
    ScopedEnv tmp("TMP", notDir.c_str());
    EXPECT_EQ(dirOf(makeName()), morlanExisted ? morlan : "/tmp");
  }
  if (!morlanExisted && mkdir(morlan.c_str(), 0777) == 0) {
    ScopedEnv tmp("TMP", nullptr);
    EXPECT_EQ(dirOf(makeName()), morlan);
    rmdir(morlan.c_str());
  }
}

}  // namespace
