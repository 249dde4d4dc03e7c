// Temporary save files of processes that died: a live save marks its temporary file (an advisory
// lock held by a guard), so a later save that needs the name removes only the unfinished files of
// dead processes. A live holder keeps its file; a killed one gives its name back; a user's file
// that bears the name, and a complete bank kept by a failed save, stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;
namespace fs = std::filesystem;

Bytes smallBank() {
  Sf2Builder b;
  b.version(2, 1).name("Bank");
  const int s = b.sample("Wave", std::vector<std::int16_t>(3000, 5)).loop(10, 2990);
  b.preset("Preset", 0, 0).zone().instrumentId(b.instrument("Inst").zone().sampleId(s));
  return b.build();
}

// The start of a bank that a save killed while writing leaves: a RIFF size the file lacks.
Bytes unfinished() {
  Bytes head = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 's', 'f', 'b', 'k', 'L', 'I', 'S', 'T'};
  tarvo::putU32LE(head.data() + 4, 100000);
  return head;
}

SFErr loadAndSave(const std::string &path) {
  SFBankHandle bank = nullptr;
  SFErr err = sfOpen(path.c_str(), &bank);
  if (err == SF_OK) err = sfLoadFile(bank);
  if (err == SF_OK) err = sfSave(bank, path.c_str());
  if (bank != nullptr) (void)sfRelease(bank);
  return err;
}

// A child process that holds `path` as a live save does: created, marked, partly written. It
// tells the parent when it is ready and then waits to be killed.
pid_t holdInChild(const std::string &path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    using namespace tarvo::platform;
    FileHandle file = kNoFile;
    FileHandle guard = kNoFile;
    const Bytes head = unfinished();
    const bool ok = fileCreateNew(path.c_str(), &file, false) == 0 &&
                    fileGuardTake(path.c_str(), &guard) == 0 &&
                    fileWrite(file, head.data(), static_cast<std::uint32_t>(head.size())) == 0 &&
                    fileSync(file) == 0;
    const char answer = ok ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 'n';
  const bool got = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  if (!got && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

void killChild(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

class Leftovers : public ::testing::Test {
 protected:
  TempDir tmp_;
  ScopedEnv tmpEnv_{"TMP", tmp_.path().c_str()};
  TempDir dir_;
  std::string bank_ = dir_.file("bank.sf2");
};

TEST_F(Leftovers, ALiveHolderKeepsItsFileAndAKilledOneGivesItsNameBack) {
  writeFile(bank_, smallBank());
  const Bytes mine = {'m', 'i', 'n', 'e'};
  writeFile(dir_.file("~ank2.tmp"), mine);  // a user's file of the pattern
  const pid_t holder = holdInChild(dir_.file("~ank.tmp"));
  ASSERT_GT(holder, 0);
  EXPECT_EQ(loadAndSave(bank_), SF_OK);
  EXPECT_EQ(readFile(dir_.file("~ank.tmp")), unfinished()) << "the live holder's file is kept";
  EXPECT_EQ(dir_.entries(),
            (std::vector<std::string>{"bank.bak", "bank.sf2", "~ank.tmp", "~ank2.tmp"}));
  killChild(holder);
  // The holder is dead: its unfinished file is a leftover, removed when the name is needed.
  EXPECT_EQ(loadAndSave(bank_), SF_OK);
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"bank.bak", "bank.sf2", "~ank2.tmp"}));
  EXPECT_EQ(readFile(dir_.file("~ank2.tmp")), mine);
}

// What is left of a dead process is removed only when it is an unfinished output of ours.
TEST_F(Leftovers, OnlyUnfinishedOutputsOfOursAreLeftovers) {
  struct Row {
    const char *name;
    Bytes content;
    bool leftover;
  };
  Bytes complete = smallBank();
  Bytes wave = {'R', 'I', 'F', 'F', 200, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const std::vector<Row> rows = {
      {"empty", {}, true},
      {"unfinished bank", unfinished(), true},
      {"unfinished wave", wave, true},
      // A bank killed while its chunks were written: the RIFF size is still the 0 the writer
      // puts there first.
      {"bank before its size",
       {'R', 'I', 'F', 'F', 0, 0, 0, 0, 's', 'f', 'b', 'k',
        'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'},
       true},
      {"complete bank", complete, false},
      {"other RIFF form", {'R', 'I', 'F', 'F', 200, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
      {"text", {'h', 'i'}, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir_.file("~x.tmp");
    writeFile(path, row.content);
    // Made a minute ago: a file just made may still be a live process's (below).
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    EXPECT_EQ(tarvo::platform::fileRemoveLeftover(path.c_str()), row.leftover);
    EXPECT_EQ(fs::exists(path), !row.leftover);
    fs::remove(path);
  }
  // An empty file made just now may belong to a live process that has made it and not yet
  // marked it as in use: it is left for a later look.
  writeFile(dir_.file("~x.tmp"), {});
  EXPECT_FALSE(tarvo::platform::fileRemoveLeftover(dir_.file("~x.tmp").c_str()));
  EXPECT_TRUE(fs::exists(dir_.file("~x.tmp")));
  fs::remove(dir_.file("~x.tmp"));
  // A link is never followed nor removed, whatever it leads to.
  writeFile(dir_.file("target"), {});
  fs::create_symlink("target", dir_.file("~x.tmp"));
  EXPECT_FALSE(tarvo::platform::fileRemoveLeftover(dir_.file("~x.tmp").c_str()));
  EXPECT_TRUE(fs::is_symlink(dir_.file("~x.tmp")));
}

// Saves killed at moments spread over a whole save (a bounded loop of real child processes):
// after each, the next save of the bank succeeds, and what stays beside the bank is the bank,
// its backup and at most complete banks (a save killed between its last write and its rename).
TEST_F(Leftovers, KilledSavesLeaveNothingUnfinishedBehindTheNextSave) {
  writeFile(bank_, smallBank());
  auto runChild = [&](long delayUs) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(loadAndSave(bank_) == SF_OK ? 0 : 1);
    const timespec pause{delayUs / 1000000, (delayUs % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
    killChild(pid);
  };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(loadAndSave(bank_), SF_OK);
  const long whole = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()) +
                     1;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    runChild(whole * k / 10);
    ASSERT_EQ(loadAndSave(bank_), SF_OK);
    for (const std::string &name : dir_.entries()) {
      if (name == "bank.sf2" || name == "bank.bak") continue;
      const Bytes left = readFile(dir_.file(name));
      // A save killed right after making its file leaves it empty; such a file is removed only
      // once it is old enough not to be a live process's.
      if (left.empty()) continue;
      ASSERT_GE(left.size(), 8u) << name;
      EXPECT_EQ(tarvo::getU32LE(left.data() + 4) + 8u, left.size()) << name << " is unfinished";
    }
  }
}

}  // namespace
