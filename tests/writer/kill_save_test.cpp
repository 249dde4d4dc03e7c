// A save killed at any moment never loses the user's bank: a child process saves a real bank
// (over its source with and without a backup, and onto an existing other file) and is killed
// with SIGKILL at moments spread over the time a whole save takes. Every time the target holds
// either the old file or the complete new one, and a backup, where one was asked for, the
// complete old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;
using Bytes = std::vector<unsigned char>;

const char *const kRealBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kKillsPerKind = 10;

enum class Kind { OverSourceWithBackup, OverSourceWithoutBackup, OntoOtherFile };

struct KillCase {
  const char *name;
  Kind kind;
  friend void PrintTo(const KillCase &c, std::ostream *os) { *os << c.name; }
};

class KilledSave : public ::testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fileExists(kRealBank)) << kRealBank << " is missing: run scripts/setup.sh";
    old_ = readFile(kRealBank);
    // The complete new file: the same save made to the end.
    resetFiles();
    ASSERT_EQ(runChild(-1), 0);
    saved_ = readFile(target());
    ASSERT_NE(saved_, old_);
    ASSERT_GT(saved_.size(), old_.size() / 2);
  }

  std::string source() const { return dir_.file("bank.sf2"); }
  std::string target() const {
    return GetParam().kind == Kind::OntoOtherFile ? dir_.file("other.sf2") : source();
  }
  std::string backup() const { return dir_.file("bank.bak"); }
  bool keepBackup() const { return GetParam().kind == Kind::OverSourceWithBackup; }

  // A fresh directory state: the source, the other file, nothing else.
  void resetFiles() {
    for (const std::string &name : dir_.entries()) std::filesystem::remove(dir_.file(name));
    writeFile(source(), old_);
    if (GetParam().kind == Kind::OntoOtherFile) writeFile(target(), other_);
  }

  // Runs the save in a child; kills it after `delayUs` microseconds (never when negative).
  // Returns the child's exit status, or -1 when it was killed.
  int runChild(long delayUs) {
    const pid_t pid = ::fork();
    if (pid < 0) return -2;
    if (pid == 0) {
      SFBankHandle bank = nullptr;
      int status = sfOpen(source().c_str(), &bank) == SF_OK && sfLoadFile(bank) == SF_OK ? 0 : 1;
      if (status == 0) {
        status = sfSaveAsToOrg(bank, target().c_str(), keepBackup() ? 1 : 0, SF_SAVE_VERSION_201) ==
                         SF_OK
                     ? 0
                     : 2;
      }
      ::_exit(status);
    }
    if (delayUs >= 0) {
      const timespec pause{delayUs / 1000000, (delayUs % 1000000) * 1000};
      ::nanosleep(&pause, nullptr);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -2;
    if (WIFSIGNALED(status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

  TempDir dir_;
  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
  Bytes old_;
  Bytes other_ = Bytes(4096, 0x5A);
  Bytes saved_;
};

TEST_P(KilledSave, LeavesTheOldFileOrTheCompleteNewOne) {
  // How long a whole save takes here (a sanitizer build, a loaded machine): the kills are
  // spread over that time.
  resetFiles();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runChild(-1), 0);
  const long wholeUs = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count());
  const Bytes &oldAtTarget = GetParam().kind == Kind::OntoOtherFile ? other_ : old_;
  int sawOld = 0;
  int sawNew = 0;
  for (int k = 0; k < kKillsPerKind; ++k) {
    resetFiles();
    // From at once (the save cannot be done yet) to near the whole time.
    const long delay = wholeUs * k / kKillsPerKind;
    const int status = runChild(delay);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " us of " + std::to_string(wholeUs) +
                 ", status " + std::to_string(status));
    ASSERT_TRUE(status == -1 || status == 0);
    ASSERT_TRUE(fileExists(target())) << "the target is gone";
    const Bytes now = readFile(target());
    const bool isOld = now == oldAtTarget;
    const bool isNew = now == saved_;
    EXPECT_TRUE(isOld || isNew) << "the target holds " << now.size() << " bytes of neither file";
    sawOld += isOld ? 1 : 0;
    sawNew += isNew ? 1 : 0;
    if (GetParam().kind == Kind::OntoOtherFile) {
      EXPECT_EQ(readFile(source()), old_) << "the source is never touched";
    }
    if (fileExists(backup())) {
      EXPECT_TRUE(keepBackup()) << "a backup that was not asked for";
      EXPECT_EQ(readFile(backup()), old_) << "the backup is incomplete";
    } else if (isNew) {
      EXPECT_FALSE(keepBackup()) << "the new file is in place without its backup";
    }
  }
  // The moments are spread: some kills come before the new file is in place.
  EXPECT_GT(sawOld, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KilledSave,
    ::testing::Values(KillCase{"OverSourceWithBackup", Kind::OverSourceWithBackup},
                      KillCase{"OverSourceWithoutBackup", Kind::OverSourceWithoutBackup},
                      KillCase{"OntoOtherFile", Kind::OntoOtherFile}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
