// tarvo convert and SoundFont 3 banks in the reading commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_fixture.h"

namespace tarvo::test {
namespace {

// Drives the tool's convert command between SoundFont 2 and SoundFont 3 and checks how other
// commands treat the compressed form. SetUp has the tool itself turn the reference bank into
// ref.sf3, so the tests start from a matching pair of banks in one scratch directory. They then
// compare the two through diff and the reading commands, spoil or replace a file, and look at exit
// codes, messages and the files left behind. A failed conversion in SetUp ends the test before its
// body runs.
class Convert : public CliTest {
 protected:
  // The base part must run first: it points TMP into the scratch directory and writes bank_, the
  // input of the conversion.
  void SetUp() override {
    CliTest::SetUp();
    sf3_ = dir_.file("ref.sf3");
    const ProcessResult r = runTarvo({"convert", bank_, sf3_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string sf3_;
};

TEST_F(Convert, SoundFont3AndBackDiffersOnlyInTheSamplePoints) {
  const std::string back = dir_.file("back.sf2");
  ProcessResult r = runTarvo({"convert", sf3_, back});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runTarvo({"diff", bank_, back});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Without this check an empty diff would let the loop below pass without testing a line.
  ASSERT_NE(lineCount(r.out), 0u);
  std::size_t at = 0;
  for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_NE(r.out.substr(at, end - at).find("points differ"), std::string::npos)
        << r.out.substr(at, end - at);
  // Nothing is left beside the output or in TMP.
  EXPECT_EQ(entries(), (std::vector<std::string>{"back.sf2", "ref.sf2", "ref.sf3", "tmp"}));
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Convert, ReadingCommandsTakeASoundFont3BankAndSaySoOnce) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"ls"}, {"show", "", "preset", "0:0"}, {"check"}}) {
    // The bank path belongs right after the command: a lone command gets it appended, while show
    // has a slot at index 1 that is overwritten.
    std::vector<std::string> plain = args, compressed = args;
    if (plain.size() == 1) {
      plain.push_back(bank_);
      compressed.push_back(sf3_);
    } else {
      plain[1] = bank_;
      compressed[1] = sf3_;
    }
    const ProcessResult a = runTarvo(plain), b = runTarvo(compressed);
    SCOPED_TRACE(args.front());
    EXPECT_EQ(b.exitCode, a.exitCode) << b.err;
    if (args.front() != "check") {
      EXPECT_EQ(b.out, a.out);
    }
    // The counts are unsigned, so fewer lines for the compressed bank would wrap to a huge number
    // and fail as well.
    EXPECT_EQ(lineCount(b.err) - lineCount(a.err), 1u) << b.err;
    EXPECT_NE(b.err.find("is a SoundFont 3 bank"), std::string::npos) << b.err;
  }
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Convert, RefusesWhatItCannotDoAndLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char *says;
  };
  const std::string taken = dir_.file("taken.sf3");
  writeFile(taken, {1, 2, 3});
  const Case cases[] = {
      {{"convert", bank_, dir_.file("out.wav")}, 2, "told by its extension"},
      {{"convert", bank_, dir_.file("copy.sf2")}, 1, "both are SoundFont 2"},
      {{"convert", bank_, taken}, 1, "exists already (--force replaces it)"},
      {{"convert", bank_, dir_.file("q.sf3"), "--quality", "11"},
       2,
       "--quality takes a number from 0 to 10"},
      {{"convert", sf3_, dir_.file("q.sf2"), "--quality", "3"},
       2,
       "--quality is for a SoundFont 3 output"},
      {{"convert", dir_.file("missing.sf3"), dir_.file("m.sf2")}, 1, "cannot open"},
  };
  for (const Case &c : cases) {
    const ProcessResult r = runTarvo(c.args);
    // Index 2 is the output path in all six rows, which tells the failing row apart.
    EXPECT_EQ(r.exitCode, c.exit) << c.args[2];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(taken), (Bytes{1, 2, 3}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "ref.sf3", "taken.sf3", "tmp"}));
  // --force replaces the file.
  EXPECT_EQ(runTarvo({"convert", bank_, taken, "--force"}).exitCode, 0);
  EXPECT_GT(readFile(taken).size(), 3u);
}

TEST_F(Convert, ABadStreamIsNamedAndNoOutputIsLeft) {
  Bytes file = readFile(sf3_);
  // The first stream's capture pattern "OggS" spoiled.
  const std::size_t smpl =
      std::search(file.begin(), file.end(), std::begin("smpl"), std::end("smpl") - 1) -
      file.begin();
  // A RIFF chunk starts with a 4-byte id and a 4-byte size, so offset 8 is the first byte of the
  // sample data. That is where the stream of sample #1 begins, hence the name expected in the
  // message.
  file[smpl + 8] = 'X';
  writeFile(sf3_, file);
  const std::string out = dir_.file("out.sf2");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"convert", sf3_, out}, {"ls", sf3_}}) {
    const ProcessResult r = runTarvo(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("sample #1 \"Piano C4\": the sample data is not an Ogg stream"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"ref.sf2", "ref.sf3", "tmp"}));
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Convert, AVersion3BankOfPlainSamplesIsReadToo) {
  // SoundFont 3 keeps a sample without the Ogg Vorbis bit in the SoundFont 2 form.
  Sf2Builder b = referenceBank();
  // The samples stay as the builder makes them for bank_, so the version is what sets this file
  // apart.
  b.version(3, 1);
  const std::string plain = dir_.file("plain.sf3");
  b.write(plain);
  const ProcessResult a = runTarvo({"ls", bank_, "samples"}),
                      r = runTarvo({"ls", plain, "samples"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, a.out);
}

TEST_F(Convert, EditingCommandsDoNotWriteASoundFont3BankBackAsSoundFont2) {
  const Bytes before = readFile(sf3_);
  const ProcessResult r = runTarvo({"rename", sf3_, "preset", "0:0", "New"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("SoundFont 3"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(sf3_), before);
}

}  // namespace
}  // namespace tarvo::test
