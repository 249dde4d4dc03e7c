// The tool's write paths under races and odd targets: edits of one bank at once, a bank
// changed by another program while it is edited, devices, FIFOs and directories as outputs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kEdits = 40;

// A bank of kEdits presets 0:0 ... 0:39, each named "P<n>", all playing one instrument.
void writeManyPresets(const std::string &path) {
  Sf2Builder b;
  b.version(2, 1).name("Many");
  const int s = b.sample("S", std::vector<std::int16_t>(40, 100)).rate(22050);
  const int i = b.instrument("I").zone().sampleId(s);
  for (int n = 0; n < kEdits; ++n) {
    b.preset("P" + std::to_string(n), 0, static_cast<std::uint16_t>(n)).zone().instrumentId(i);
  }
  b.write(path);
}

// The name of every preset by its number.
std::map<int, std::string> presetNames(const std::string &bank) {
  const ProcessResult r = runTarvo({"ls", bank, "presets", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string lines =
      jsonQuery(r.out, "'\\n'.join('%d %s' % (p['preset'], p['name']) for p in d['presets'])");
  std::map<int, std::string> names;
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(at, end - at);
    const std::size_t space = line.find(' ');
    if (space != std::string::npos)
      names[std::stoi(line.substr(0, space))] = line.substr(space + 1);
    at = end + 1;
  }
  return names;
}

TEST_F(CliTest, ConcurrentEditsOfOneBankAreEachAppliedOrRefused) {
  const std::string bank = dir_.file("many.sf2");
  writeManyPresets(bank);
  // Every other edit waits for the lock; the rest fail at once while another holds it.
  std::vector<std::future<ProcessResult>> runs;
  for (int n = 0; n < kEdits; ++n) {
    std::vector<std::string> args = {"rename", bank, "preset", "0:" + std::to_string(n),
                                     "Edit " + std::to_string(n)};
    if (n % 2 == 1) args.push_back("--no-wait");
    runs.push_back(std::async(std::launch::async, [args] { return runTarvo(args); }));
  }
  std::vector<ProcessResult> results;
  for (auto &run : runs) results.push_back(run.get());
  const std::map<int, std::string> names = presetNames(bank);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kEdits));
  for (int n = 0; n < kEdits; ++n) {
    const ProcessResult &r = results[static_cast<std::size_t>(n)];
    if (r.exitCode == 0) {
      EXPECT_EQ(names.at(n), "Edit " + std::to_string(n)) << "edit " << n << " was lost";
    } else {
      EXPECT_EQ(n % 2, 1) << "a waiting edit failed: " << r.err;
      EXPECT_EQ(r.exitCode, 1) << r.err;
      // The holder by its process number, or "another process" in the moment between its
      // taking the lock and showing its number.
      EXPECT_TRUE(r.err.find("cannot edit " + bank + ": process ") != std::string::npos ||
                  r.err.find("cannot edit " + bank + ": another process") != std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(" is writing it (without --no-wait the command waits for it)"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(names.at(n), "P" + std::to_string(n)) << "a refused edit was written";
    }
  }
  // Nothing of the edits' temporary files stays beside the bank.
  for (const std::string &e : entries()) EXPECT_EQ(e.find(".tarvo-"), std::string::npos) << e;
}

// Opens the FIFO for writing once the tool has opened it for reading; false when the tool ends
// first (it never got to the point where it waits).
bool openWhenRead(const std::string &fifo, std::future<ProcessResult> &run, int *fd) {
  for (;;) {
    *fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd >= 0) return true;
    if (errno != ENXIO) return false;
    if (run.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) return false;
  }
}

struct OtherWriter {
  const char *name;
  bool replaces;  // renames a new file over the bank, else writes it in place
};

class ChangedWhileEdited : public CliTest, public ::testing::WithParamInterface<OtherWriter> {};

TEST_P(ChangedWhileEdited, IsRefusedAndTheOtherChangeStays) {
  const std::string hold = dir_.file("hold");
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  const ScopedEnv env("TARVO_TEST_HOLD_BEFORE_RENAME", hold.c_str());
  std::future<ProcessResult> run = std::async(std::launch::async, [this] {
    return runTarvo({"rename", bank_, "preset", "0:0", "Renamed"});
  });
  int fd = -1;
  ASSERT_TRUE(openWhenRead(hold, run, &fd)) << "the edit never reached its rename";
  // Another program writes the bank between the edit's read and its rename.
  Sf2Builder other = referenceBank();
  other.name("Written By Another");
  if (GetParam().replaces) {
    const std::string next = dir_.file("next.sf2");
    other.write(next);
    std::filesystem::rename(next, bank_);
  } else {
    other.write(bank_);
  }
  const Bytes written = readFile(bank_);
  ::close(fd);
  const ProcessResult r = run.get();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarvo: cannot write " + bank_ +
                       ": it changed while it was being edited (another program wrote it); "
                       "nothing written, run the command again\n");
  EXPECT_EQ(readFile(bank_), written);
  for (const std::string &e : entries()) EXPECT_EQ(e.find(".tarvo-"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedWhileEdited,
                         ::testing::Values(OtherWriter{"InPlace", false},
                                           OtherWriter{"Replaced", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Outputs that are no regular file ----

struct OutputCase {
  const char *name;
  std::vector<std::string> args;  // "BANK", "TREE" and "OUT" stand for the paths
};

const OutputCase kOutputCases[] = {
    {"Export", {"export", "BANK", "Piano C4", "OUT"}},
    {"Save", {"save", "BANK", "OUT"}},
    {"New", {"new", "OUT"}},
    {"Extract", {"extract", "BANK", "Piano C4", "OUT"}},
    {"EditOutput", {"rename", "BANK", "preset", "0:0", "Other", "--output", "OUT"}},
    {"Pack", {"pack", "TREE", "OUT"}},
};

class OddOutput : public CliTest, public ::testing::WithParamInterface<OutputCase> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    tree_ = dir_.file("tree");
    ASSERT_EQ(runTarvo({"unpack", bank_, tree_}).exitCode, 0);
  }
  std::vector<std::string> argsFor(const std::string &out, bool force) const {
    std::vector<std::string> args;
    for (const std::string &a : GetParam().args) {
      args.push_back(a == "BANK" ? bank_ : a == "TREE" ? tree_ : a == "OUT" ? out : a);
    }
    if (force) args.push_back("--force");
    return args;
  }
  std::string tree_;
};

TEST_P(OddOutput, AFifoIsWrittenIntoAsAStream) {
  const ProcessResult piped = runTarvo(argsFor("-", false));
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::string fifo = dir_.file("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing by the test, so the tool never waits for a reader; the
  // outputs are small enough for the pipe's buffer.
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const ProcessResult r = runTarvo(argsFor(fifo, false));
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(got, piped.out);
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_P(OddOutput, ADirectoryIsRefused) {
  const std::string dir = dir_.file("outdir");
  std::filesystem::create_directory(dir);
  writeFile(dir + "/inside", textBytes("kept"));
  for (const bool force : {false, true}) {
    const ProcessResult r = runTarvo(argsFor(dir, force));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + dir + ": it is a directory"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(readFile(dir + "/inside"), textBytes("kept"));
  }
}

// ---- One rule for new files and for links ----

// Files a command makes have the permissions the umask gives (0644 under 022), whatever the
// engine's temporary file had; a file replaced keeps its own.
TEST_P(OddOutput, ANewFileHasTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  const mode_t old = ::umask(022);
  const std::string out = dir_.file("out.file");
  const ProcessResult r = runTarvo(argsFor(out, false));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  const ProcessResult again = runTarvo(argsFor(out, true));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ::umask(old);
}

// An output that is a symbolic link is written through: the link stays and its target gets the
// new content.
TEST_P(OddOutput, ALinkIsWrittenThrough) {
  const std::string target = dir_.file("target.file");
  writeFile(target, textBytes("old"));
  const std::string link = dir_.file("link.file");
  std::filesystem::create_symlink("target.file", link);
  const ProcessResult r = runTarvo(argsFor(link, true));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(readFile(target), textBytes("old"));
  const ProcessResult piped = runTarvo(argsFor("-", false));
  EXPECT_EQ(readFile(target), Bytes(piped.out.begin(), piped.out.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, OddOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two exports of every sample into one directory that neither finds: both make it (or find it
// made) and write their files.
TEST_F(CliTest, TwoExportsOfEverySampleIntoOneNewDirectoryBothWork) {
  for (int round = 0; round < 10; ++round) {
    const std::string out = dir_.file("wavs" + std::to_string(round));
    auto exportAll = [this, out] { return runTarvo({"export", bank_, "--all", out, "--force"}); };
    std::future<ProcessResult> a = std::async(std::launch::async, exportAll);
    std::future<ProcessResult> b = std::async(std::launch::async, exportAll);
    const ProcessResult ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.exitCode, 0) << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.err;
    EXPECT_TRUE(std::filesystem::exists(out + "/Piano C4.wav"));
  }
}

}  // namespace
}  // namespace tarvo::test
