// Several processes saving 2.04 banks and extracting samples at the same moment, all with one
// temporary directory: every temporary file (the low-byte file of a 2.04 save, sample data files,
// the save file beside a target) must belong to one process only, so each result is the same
// byte for byte as the same work done alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

namespace {

using namespace tarvo::test;

constexpr int kProcesses = 12;
constexpr int kRounds = 8;
constexpr std::uint32_t kPoints = 60000;

// A 2.04 bank whose 24-bit points differ from every other process's bank in every byte lane.
Bytes processBank(int k) {
  Sf2Builder b;
  b.version(2, 4).name("Bank " + std::to_string(k));
  std::vector<std::int32_t> points(kPoints);
  for (std::uint32_t i = 0; i < kPoints; ++i) {
    points[i] = static_cast<std::int32_t>(
                    ((i * 7919u + static_cast<std::uint32_t>(k) * 104729u) & 0xFFFFFFu)) -
                0x800000;
  }
  const int s = b.sample24("Wave", points);
  const int i = b.instrument("Inst").zone().sampleId(s);
  b.preset("Preset", 0, 0).zone().instrumentId(i);
  return b.build();
}

// Loads `path`, saves it as 2.04 to `out` (leaving the bank bound to its source) and extracts
// its sample; the extracted file's bytes go to *extracted. False on any engine failure.
bool saveAndExtract(const std::string &path, const std::string &out, Bytes *extracted) {
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK) return false;
  bool ok = sfLoadFile(bank) == SF_OK &&
            sfSaveToTempFile(bank, out.c_str(), 0, SF_SAVE_VERSION_204) == SF_OK;
  SFSmplHandle sample = nullptr;
  char *file = nullptr;
  ok = ok && sfSmplGetFirst(bank, &sample) == SF_OK && sfSmplExtract(bank, sample, &file) == SF_OK;
  if (file != nullptr) {
    *extracted = readFile(file);
    ::unlink(file);
    std::free(file);
  }
  return sfRelease(bank) == SF_OK && ok;
}

TEST(ConcurrentSave, ProcessesNeverShareTemporaryFiles) {
  TempDir dir;
  TempDir tmp;
  ScopedEnv tmpEnv("TMP", tmp.path().c_str());
  std::vector<Bytes> savedAlone(kProcesses);
  std::vector<Bytes> extractedAlone(kProcesses);
  for (int k = 0; k < kProcesses; ++k) {
    const std::string bank = dir.file("bank" + std::to_string(k) + ".sf2");
    writeFile(bank, processBank(k));
    const std::string alone = dir.file("alone" + std::to_string(k) + ".sf2");
    ASSERT_TRUE(saveAndExtract(bank, alone, &extractedAlone[k]));
    savedAlone[k] = readFile(alone);
    ASSERT_GT(extractedAlone[k].size(), std::size_t{kPoints} * 3);
  }

  // Every process starts its work when the pipe closes, so their saves overlap.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int k = 0; k < kProcesses; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(go[1]);
      char c;
      (void)::read(go[0], &c, 1);
      int status = 0;
      const std::string bank = dir.file("bank" + std::to_string(k) + ".sf2");
      for (int r = 0; r < kRounds && status == 0; ++r) {
        const std::string out = dir.file("out" + std::to_string(k) + "_" + std::to_string(r));
        Bytes extracted;
        if (!saveAndExtract(bank, out, &extracted)) {
          status = 2;
        } else if (readFile(out) != savedAlone[k] || extracted != extractedAlone[k]) {
          status = 1;
        }
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (int k = 0; k < kProcesses; ++k) {
    int status = -1;
    ASSERT_EQ(::waitpid(children[k], &status, 0), children[k]);
    ASSERT_TRUE(WIFEXITED(status)) << "process " << k;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "process " << k
        << (WEXITSTATUS(status) == 1 ? ": result differs from the save made alone"
                                     : ": the engine failed");
  }
  EXPECT_TRUE(tmp.entries().empty()) << "temporary files are left behind";
}

}  // namespace
