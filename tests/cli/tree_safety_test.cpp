// pack and hostile or changing trees: symbolic links out of the tree, FIFOs as tree files, JSON
// nested past any tree file or holding numbers too large, audio files that change between the
// check and the build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "wav_builder.h"

namespace tarvo::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so an offset found in the text is an offset in the
// file. A file that cannot be opened gives an empty string, which the callers notice when their
// search for a key fails.
std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before a test starts the tool.
void writeText(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs the tool under a time limit, so that a pack that hangs fails the test (status 124)
// instead of stopping the suite.
ProcessResult runTarvoLimited(const std::vector<std::string> &args) {
  // `timeout` ends the tool after 60 seconds and otherwise passes its exit status on, so callers
  // compare exit codes as they do with runTarvo.
  std::vector<std::string> all = {"60", TARVO_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  return runProcess("timeout", all);
}

// Shared steps of the tests: SetUp writes a bank, unpack() turns it into tree_, the test damages
// or changes that tree, and a pack to packed_ shows how the tool answers. outside_ lies beside the
// tree, as the place that links lead out to.
class TreeSafety : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Sf2Builder b = referenceBank();
    // The extra chunk makes unpack write a file under chunks/, which the ChunkFile cases need.
    b.infoChunk("XTRA", textBytes("foreign bytes"));
    b.write(bank_);
    tree_ = dir_.file("tree");
    packed_ = dir_.file("packed.sf2");
    outside_ = dir_.file("outside");
    // Only outside_ is created here, because linkOut moves files into it. tree_ and packed_ are
    // just paths: unpack refuses a directory that holds something, and the tests check that
    // packed_ does not appear.
    fs::create_directory(outside_);
  }
  void unpack(bool wav = false) {
    std::vector<std::string> args = {"unpack", bank_, tree_};
    if (wav) args.push_back("--wav");
    const ProcessResult r = runTarvo(args);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Packs and expects exactly one fault line, and nothing written.
  void expectOneFault(const std::string &line) {
    const ProcessResult r = runTarvoLimited({"pack", tree_, packed_});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The whole of standard error is compared, so a second fault or a stray warning fails the test
    // too. A pack that hangs shows up above as status 124 instead of 1.
    EXPECT_EQ(r.err,
              "tarvo pack: " + line + "\ntarvo: 1 fault in " + tree_ + "; nothing written\n");
    EXPECT_FALSE(fs::exists(packed_));
    EXPECT_TRUE(tmpEntries().empty());
  }
  // The tree file `relative` moved out of the tree and replaced by a link to it.
  void linkOut(const std::string &relative) {
    const std::string at = tree_ + "/" + relative;
    // Only the last part of the name is kept: "samples/Piano C4.flac" goes to "Piano C4.flac"
    // directly in outside_, which is the target the fault lines expect.
    const std::string to = outside_ + "/" + fs::path(relative).filename().string();
    fs::rename(at, to);
    fs::create_symlink(to, at);
  }
  // Gives the path relative to the tree of the first entry in chunks/, or "" when the folder is
  // empty. Directory order is unspecified, so the result is definite only while the tree has a
  // single chunk file.
  std::string chunkFile() const {
    for (const auto &e : fs::directory_iterator(tree_ + "/chunks")) {
      return "chunks/" + e.path().filename().string();
    }
    return "";
  }
  std::string tree_, packed_, outside_;
};

struct LinkCase {
  const char *name;
  const char *file;   // the tree file made a link out of the tree ("" for the chunk file)
  // OUT stands for the resolved path of outside_, and NAME for the chunk file's name without its
  // folder.
  const char *fault;  // the fault line; CHUNK stands for the chunk file's name
};

// A file that another file refers to is reported at the member naming it (/file,
// /foreignChunks/0/file); a JSON file that is itself a link is reported under its own path.
const LinkCase kLinkCases[] = {
    {"AudioFile", "samples/Piano C4.flac",
     "samples/Piano C4.json: /file: samples/Piano C4.flac is a symbolic link to OUT/Piano "
     "C4.flac, outside the tree"},
    {"SampleJson", "samples/Piano C4.json",
     "samples/Piano C4.json: samples/Piano C4.json is a symbolic link to OUT/Piano C4.json, "
     "outside the tree"},
    {"ChunkFile", "",
     "bank.json: /foreignChunks/0/file: CHUNK is a symbolic link to OUT/NAME, outside the tree"},
    {"InstrumentJson", "instruments/Spare.json",
     "instruments/Spare.json: instruments/Spare.json is a symbolic link to OUT/Spare.json, "
     "outside the tree"},
};

class LinkOutOfTheTree : public TreeSafety, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkOutOfTheTree, IsRefusedAndNamed) {
  unpack();
  std::string file = GetParam().file;
  std::string fault = GetParam().fault;
  if (file.empty()) {
    file = chunkFile();
    ASSERT_FALSE(file.empty());
    // Each replace changes the first match only. For a file chunks/A, CHUNK becomes "chunks/A" and
    // NAME becomes "A". OUT is filled in last, so that letters in the directory's path cannot be
    // taken for another placeholder.
    fault.replace(fault.find("CHUNK"), 5, file);
    fault.replace(fault.find("NAME"), 4, fs::path(file).filename().string());
  }
  linkOut(file);
  // The tool names the resolved target, so the expected path is resolved as well; the two would
  // differ if the temporary directory were itself reached through a link.
  fault.replace(fault.find("OUT"), 3, fs::canonical(outside_).string());
  expectOneFault(fault);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkOutOfTheTree, ::testing::ValuesIn(kLinkCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TreeSafety, ALinkedSamplesFolderOutsideIsRefused) {
  unpack();
  fs::rename(tree_ + "/samples", outside_ + "/samples");
  fs::create_symlink(outside_ + "/samples", tree_ + "/samples");
  const ProcessResult r = runTarvoLimited({"pack", tree_, packed_});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Only part of the message is looked for, which leaves open how many faults a linked folder
  // yields and which file each is reported for.
  EXPECT_NE(r.err.find("samples is a symbolic link to " + fs::canonical(outside_).string() +
                       "/samples, outside the tree"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(packed_));
}

TEST_F(TreeSafety, LinksInsideTheTreeAreFollowed) {
  unpack();
  const std::string plain = dir_.file("plain.sf2");
  // This pack of the untouched tree is the reference: following the link must give the same bank
  // byte for byte.
  ASSERT_EQ(runTarvoLimited({"pack", tree_, plain}).exitCode, 0);
  const std::string audio = tree_ + "/samples/Piano C4.flac";
  fs::rename(audio, tree_ + "/piano.flac");
  // A relative target is resolved from the folder of the link, so from samples/ it leads to
  // piano.flac at the top of the tree.
  fs::create_symlink("../piano.flac", audio);
  const ProcessResult r = runTarvoLimited({"pack", tree_, packed_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(packed_), readFile(plain));
}

struct FifoCase {
  const char *name;
  const char *file;
  const char *fault;
};

const FifoCase kFifoCases[] = {
    {"InstrumentJson", "instruments/Spare.json",
     "instruments/Spare.json: instruments/Spare.json is not a regular file"},
    {"AudioFile", "samples/Piano C4.flac",
     "samples/Piano C4.json: /file: samples/Piano C4.flac is not a regular file"},
    {"ChunkFile", "", "bank.json: /foreignChunks/0/file: CHUNK is not a regular file"},
};

class FifoInTheTree : public TreeSafety, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(FifoInTheTree, IsRefusedWithoutWaitingForIt) {
  unpack();
  std::string file = GetParam().file;
  std::string fault = GetParam().fault;
  if (file.empty()) {
    file = chunkFile();
    fault.replace(fault.find("CHUNK"), 5, file);
  }
  // mkfifo fails when the name exists, so the regular file goes first. Nothing ever opens this
  // FIFO for writing, so a plain blocking open for reading would wait until the time limit.
  fs::remove(tree_ + "/" + file);
  ASSERT_EQ(::mkfifo((tree_ + "/" + file).c_str(), 0600), 0);
  expectOneFault(fault);
}

INSTANTIATE_TEST_SUITE_P(Table, FifoInTheTree, ::testing::ValuesIn(kFifoCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TreeSafety, DeepJsonGetsALocatedFault) {
  unpack();
  const std::string path = tree_ + "/bank.json";
  std::string text = readText(path);
  const std::size_t at = text.find("\"format\"");
  ASSERT_NE(at, std::string::npos);
  // Far past the limit of 64, so that a parser that recursed without a limit would be put under
  // real strain as well.
  const std::size_t depth = 50000;
  std::string deep = "\"deep\": ";
  for (std::size_t i = 0; i < depth; ++i) deep += "{\"x\": ";
  // The value is closed again and followed by a comma, so the text stays well-formed JSON and
  // depth is its only fault.
  deep += "1" + std::string(depth, '}') + ", ";
  text.insert(at, deep);
  writeText(path, text);
  // The 65th opening brace: the object itself, then 64 levels.
  const std::size_t column = at + 8 + 63 * 6 - text.rfind('\n', at);
  expectOneFault("bank.json: line 2, column " + std::to_string(column) +
                 ": nested deeper than 64 levels");
}

TEST_F(TreeSafety, ANumberTooLargeGetsALocatedFault) {
  unpack();
  const std::string path = tree_ + "/samples/Piano C4.json";
  std::string text = readText(path);
  const std::size_t at = text.find("\"rate\": 44100");
  ASSERT_NE(at, std::string::npos);
  // 1e999 is valid JSON syntax but beyond the largest double, about 1.8e308. Both texts are 13
  // characters long.
  text.replace(at, 13, "\"rate\": 1e999");
  writeText(path, text);
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n' ? 1 : 0;
  // The column of the number itself, 8 characters after the start of the key and counted from 1.
  // With a two-space indent that is column 11.
  const std::size_t column = at + 8 + 1 - (text.rfind('\n', at) + 1);
  expectOneFault("samples/Piano C4.json: line " + std::to_string(line) + ", column " +
                 std::to_string(column) + ": out of range: 1e999 is too large for a number");
}

// Opens the FIFO for writing once the tool has opened it for reading; false when the tool ends
// first.
bool openWhenRead(const std::string &fifo, std::future<ProcessResult> &run, int *fd) {
  // A non-blocking open for writing fails with ENXIO while the FIFO has no reader, so that error
  // alone means "try again". The wait paces the loop at 5 ms a turn and notices a tool that has
  // ended. On success the caller owns the descriptor and must close it.
  for (;;) {
    *fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd >= 0) return true;
    if (errno != ENXIO) return false;
    if (run.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) return false;
  }
}

// The parameter selects the audio format of the tree: true for WAV, false for FLAC.
class ChangedBetweenPasses : public TreeSafety, public ::testing::WithParamInterface<bool> {};

// The mono audio file of a sample becomes a stereo one after pack has checked the tree: pack
// reads the format again where it reads the points and refuses the tree.
TEST_P(ChangedBetweenPasses, AMonoFileTurnedStereoIsRefused) {
  const bool wav = GetParam();
  unpack(wav);
  const std::string hold = dir_.file("hold");
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  // Set before the tool is started, since a process receives its environment at launch.
  const ScopedEnv env("TARVO_TEST_HOLD_AFTER_CHECK", hold.c_str());
  // The run needs a thread of its own because the test acts while pack is under way. Without
  // launch::async the task could be deferred until get(), and openWhenRead would then wait for a
  // reader that never comes.
  std::future<ProcessResult> run = std::async(std::launch::async, [this] {
    return runTarvoLimited({"pack", tree_, packed_});
  });
  int fd = -1;
  ASSERT_TRUE(openWhenRead(hold, run, &fd)) << "pack never reached its build";
  const std::string audio = tree_ + "/samples/Piano C4." + (wav ? "wav" : "flac");
  // 5000 frames of two interleaved channels. The values stay from 0 to 699, well within 16 bits.
  std::vector<std::int32_t> points(2 * 5000);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = static_cast<std::int32_t>(i % 700);
  const std::string stereo = dir_.file("stereo.wav");
  WavBuilder().format(1, 2, 44100, 16).data(pcmBytes(points, 2)).write(stereo);
  if (wav) {
    // The new file is finished outside the tree and then renamed over the old one, so pack finds
    // either the old file or the whole new one, never a half-written file.
    fs::rename(stereo, audio);
  } else {
    ASSERT_EQ(runProcess("sox", {stereo, dir_.file("stereo.flac")}).exitCode, 0);
    fs::rename(dir_.file("stereo.flac"), audio);
  }
  ::close(fd);
  // Must follow the close: nothing was written to the FIFO, so its reader sees end of file only
  // once the write end is closed.
  const ProcessResult r = run.get();
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Piano C4." + std::string(wav ? "wav" : "flac") +
                       " changed while the tree was packed"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(packed_));
  EXPECT_TRUE(tmpEntries().empty());
  // No temporary file may be left beside the bank and the tree either.
  for (const std::string &e : entries()) EXPECT_EQ(e.find(".tarvo-"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedBetweenPasses, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Wav" : "Flac"); });

// ---- Banks whose trees pack could not build again: unpack refuses them at once ----

struct UnbuildableCase {
  const char *name;
  // A function rather than a finished bank, so each bank is built only when its test runs.
  Sf2Builder (*bank)();
  const char *reason;  // the line after "tarvo unpack: "
};

Sf2Builder withBankNumber200() {
  Sf2Builder b = referenceBank();
  // The bank number is stored in 16 bits, so 200 loads although a tree has no place for it.
  b.preset("High", 200, 1).zone().instrumentId(0);
  return b;
}

Sf2Builder withKeysPast127() {
  Sf2Builder b = referenceBank();
  // Each end of a key range is stored as a byte, which can hold 200, while keys end at 127.
  b.instrument("Wide").zone().keyRange(0, 200).sampleId(0);
  return b;
}

Sf2Builder withGlobalZoneSecond() {
  Sf2Builder b = referenceBank();
  // The global zone names no sample and comes after one that does. Zones are counted from 1 in the
  // message, hence "zone 2".
  b.instrument("Late").zone().sampleId(0).globalZone().gen(17, 100);
  return b;
}

const UnbuildableCase kUnbuildable[] = {
    {"BankPast128", withBankNumber200,
     "preset 200:001 \"High\": numbers 200:1 (a tree holds banks 0 to 128 and 255, presets 0 to "
     "127)"},
    {"KeyPast127", withKeysPast127, "instrument \"Wide\", zone 1: key range 0-200"},
    {"GlobalZoneSecond", withGlobalZoneSecond,
     "instrument \"Late\", zone 2: a global zone after the first"},
};

class Unbuildable : public TreeSafety, public ::testing::WithParamInterface<UnbuildableCase> {};

TEST_P(Unbuildable, IsRefusedByUnpackWithTheReason) {
  GetParam().bank().write(bank_);
  // Shows that the file can be read, so the refusal below comes from what unpack checks and not
  // from loading.
  ASSERT_EQ(runTarvo({"info", bank_}).exitCode, 0) << "the bank loads";
  const ProcessResult r = runTarvo({"unpack", bank_, tree_});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "tarvo unpack: " + std::string(GetParam().reason) + "\ntarvo: cannot unpack " +
                       bank_ +
                       ": 1 record holds what 'tarvo pack' cannot build again; nothing "
                       "written\n");
  EXPECT_FALSE(fs::exists(tree_));
  for (const std::string &e : entries()) EXPECT_EQ(e.find(".tarvo-"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(Table, Unbuildable, ::testing::ValuesIn(kUnbuildable),
                         [](const auto &info) { return std::string(info.param.name); });

// A loop outside the sample and a rate of 0 are packed as they stand (a bank may hold them, so
// its tree may), with a warning each.
TEST_F(TreeSafety, OddSamplesArePackedWithAWarning) {
  unpack();
  const std::string path = tree_ + "/samples/Piano C4.json";
  std::string text = readText(path);
  // The first pair spells out its type because bare braces alone would leave the element type of
  // the list undeduced. The loop becomes 8-500 in a sample of 100 points.
  for (const auto &[from, to] :
       {std::pair<std::string, std::string>{"\"loopEnd\": 90", "\"loopEnd\": 500"},
        {"\"rate\": 44100", "\"rate\": 0"}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
  }
  writeText(path, text);
  const ProcessResult r = runTarvoLimited({"pack", tree_, packed_});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "tarvo pack: samples/Piano C4.json: /rate: warning: a sample rate of 0\n"
            "tarvo pack: samples/Piano C4.json: /loopStart: warning: the loop 8-500 lies outside "
            "the sample's 100 points\n");
  // Reads the rate back from the packed bank, to show that the 0 was stored and not replaced by a
  // default.
  const ProcessResult shown = runTarvo({"show", packed_, "sample", "Piano C4", "--json"});
  EXPECT_EQ(jsonQuery(shown.out, "d['sample']['rate']"), "0") << shown.out;
}

}  // namespace
}  // namespace tarvo::test
