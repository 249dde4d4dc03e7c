// tarvo export and tarvo import: the WAV files written, pairs, --all with safe names, the
// conversions of files the engine does not take, refusals, and what a failure leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cli_fixture.h"
#include "wav_builder.h"

namespace tarvo::test {
namespace {

// An absolute path, used both to test whether the program is there and to start it, so PATH plays
// no part. The one test that needs it is skipped when the file is absent.
constexpr const char *kSox = "/usr/bin/sox";

// A failing ls is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller goes on with whatever text was printed.
std::string lsSamples(const std::string &path) {
  const ProcessResult r = runTarvo({"ls", path, "samples"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Builds n points of 32-bit floating-point sample data, 4 * n bytes in all, for a WAV of format 3.
WavBytes floatData(std::size_t n) {
  WavBytes out;
  for (std::size_t i = 0; i < n; ++i) {
    // A sawtooth that repeats every 50 points: i = 0 gives 0.5 * (0 - 1) = -0.5, i = 25 gives 0,
    // and i = 49 gives 0.5 * 0.96 = 0.48. Dividing by 25.0 makes the arithmetic floating point
    // before the 1 is taken off, so the unsigned index cannot wrap.
    const float v = static_cast<float>(0.5 * ((i % 50) / 25.0 - 1.0));
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // Low byte first, as WAV data requires, whatever the byte order of the host.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(bits >> (8 * b)));
  }
  return out;
}

TEST_F(CliTest, ExportWritesOneSampleAndAPair) {
  const std::string out = dir_.file("piano.wav");
  ProcessResult r = runTarvo({"export", bank_, "Piano C4", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  WavView v = WavView::parse(readFile(out));
  EXPECT_EQ(v.channels, 1);
  EXPECT_EQ(v.rate, 44100u);
  // 100 points of 2 bytes each, in one channel.
  EXPECT_EQ(v.dataSize, 200u);
  EXPECT_EQ(v.samplerField(3), 60u);
  // The loop that ls shows as 8-90 is stored here as 8 and 89: ls gives the point after the loop,
  // the WAV sampler chunk gives the last point inside it. The import tests cross the same
  // difference the other way.
  EXPECT_EQ(v.samplerField(11), 8u);
  EXPECT_EQ(v.samplerField(12), 89u);

  r = runTarvo({"export", bank_, "Strings L", dir_.file("pair.wav"), "--pair"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  v = WavView::parse(readFile(dir_.file("pair.wav")));
  EXPECT_EQ(v.channels, 2);
  // 40 frames of 4 bytes, 2 channels by 2 bytes. Naming one half of the pair is enough for --pair
  // to bring in the other.
  EXPECT_EQ(v.dataSize, 40u * 4);
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, ExportAllWritesPairsAsStereoFilesUnderSafeNames) {
  Sf2Builder b;
  b.version(2, 1);
  const int a = b.sample("a/b:c", std::vector<std::int16_t>(20, 5));
  // Becomes the same file name as "a/b:c" once the slash and colon are replaced by underscores, so
  // one of the two needs a number. The lengths differ, 20 and 30 points, so that the data sizes
  // below show which sample got which name.
  b.sample("a_b_c", std::vector<std::int16_t>(30, 6));
  const int l = b.sample("Pad(L)", std::vector<std::int16_t>(10, 1));
  const int r = b.sample("Pad(R)", std::vector<std::int16_t>(10, 2));
  b.stereoPair(l, r);
  // A name made only of dots must not reach the file system as it is; it comes out as "_.wav".
  b.sample("..", std::vector<std::int16_t>(4, 3));
  // Has no file in the expected list, yet the export still ends with 0: with --all a ROM sample is
  // passed over, while asking for one by name is an error.
  b.romSample("Rom", 0, 100);
  // Only the first sample is used by an instrument, so the list below also shows that unused
  // samples are exported.
  b.instrument("I").zone().sampleId(a);
  b.preset("P", 0, 0).zone().instrumentId(0);
  b.write(dir_.file("names.sf2"));
  const std::string out = dir_.file("all");
  const ProcessResult res = runTarvo({"export", dir_.file("names.sf2"), "--all", out});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(out)) names.push_back(e.path().filename());
  // A directory is read in no set order. In byte order a space sorts before a dot, which puts
  // "a_b_c (2).wav" ahead of "a_b_c.wav".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Pad.wav", "_.wav", "a_b_c (2).wav", "a_b_c.wav"}));
  const WavView pad = WavView::parse(readFile(out + "/Pad.wav"));
  EXPECT_EQ(pad.channels, 2);
  // 20 points of 2 bytes: the earlier sample keeps the plain name, and the later one, with 60
  // bytes, takes the "(2)".
  EXPECT_EQ(WavView::parse(readFile(out + "/a_b_c.wav")).dataSize, 40u);
  EXPECT_EQ(WavView::parse(readFile(out + "/a_b_c (2).wav")).dataSize, 60u);
}

// Returns bare file names, sorted so that they can be compared with a fixed list. Names starting
// with a dot are included, which the check for temporary files relies on.
std::vector<std::string> namesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// More samples than one batch of files synced together: every file reaches its place.
TEST_F(CliTest, ExportAllWritesEveryFileAcrossBatches) {
  Sf2Builder b;
  b.version(2, 1);
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // Counting from 1000 keeps every number at four digits, s1000 to s1299, so the expected list
    // is built in the same order that namesIn sorts into.
    const std::string name = "s" + std::to_string(1000 + i);
    b.sample(name, std::vector<std::int16_t>(8, static_cast<std::int16_t>(i)));
    expected.push_back(name + ".wav");
  }
  b.write(dir_.file("many.sf2"));
  const std::string out = dir_.file("many");
  const ProcessResult r = runTarvo({"export", dir_.file("many.sf2"), "--all", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(namesIn(out), expected);
  EXPECT_EQ(WavView::parse(readFile(out + "/s1299.wav")).dataSize, 16u);
}

// A target that cannot be replaced (a directory of that name) stops the export with one error
// line and leaves no temporary file in the directory.
TEST_F(CliTest, ExportAllFailureLeavesNoTemporaryFile) {
  const std::string out = dir_.file("all");
  // Makes the output directory as well. A file cannot be renamed over a directory, so this
  // sample's write is bound to fail.
  std::filesystem::create_directories(out + "/Piano C4.wav");
  const ProcessResult r = runTarvo({"export", bank_, "--all", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  // The temporary files are recognised by their leading dot. Files exported before the failure may
  // remain, so the test does not ask for an empty directory.
  for (const std::string &name : namesIn(out)) EXPECT_NE(name[0], '.') << name;
  EXPECT_TRUE(std::filesystem::is_directory(out + "/Piano C4.wav"));
}

TEST_F(CliTest, ExportAllReportsOnATerminalOnly) {
  ProcessResult r = runTarvoOnTerminal({"export", bank_, "--all", dir_.file("t")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The bank holds three samples, but the two halves of the stereo pair share one file.
  EXPECT_NE(r.err.find("exported 2 files to"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 stereo pair"), std::string::npos) << r.err;
  // A second directory, because files already in place would be refused without --force.
  r = runTarvo({"export", bank_, "--all", dir_.file("u")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, ExportRefusalsLeaveAnExistingFileAlone) {
  Sf2Builder b;
  b.version(2, 1).romSample("Rom", 0, 100);
  b.write(dir_.file("rom.sf2"));
  const std::string out = dir_.file("keep.wav");
  writeFile(out, {1, 2, 3});
  ProcessResult r = runTarvo({"export", dir_.file("rom.sf2"), "Rom", out});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ROM sample"), std::string::npos) << r.err;
  r = runTarvo({"export", bank_, "No Such", out});
  EXPECT_EQ(r.exitCode, 1);
  // One sample with its target and --all are two forms that cannot be mixed. That is a usage
  // error, exit code 2, where an export that fails gives 1.
  r = runTarvo({"export", bank_, "Piano C4", out, "--all", dir_.file("x")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(readFile(out), (WavBytes{1, 2, 3}));
  // Only the files named: no temporary file is left beside the target.
  EXPECT_EQ(entries(), (std::vector<std::string>{"keep.wav", "ref.sf2", "rom.sf2", "tmp"}));
}

TEST_F(CliTest, ImportAddsMonoAndStereoSamplesAndWritesTheBankBack) {
  std::vector<std::int32_t> ramp(500);
  // Runs from -12000 to 499 * 50 - 12000 = 12950, inside the 16-bit range. The cast comes before
  // the subtraction, which would otherwise wrap in the unsigned type.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int32_t>(i * 50) - 12000;
  WavBuilder()
      .format(1, 1, 32000, 16)
      .data(pcmBytes(ramp, 2))
      .sampler(62, 10, 399)
      .write(dir_.file("Bell.wav"));
  // The same 500 values read as two channels make 250 frames, so each half of the pair gets 250
  // points.
  WavBuilder().format(1, 2, 32000, 16).data(pcmBytes(ramp, 2)).write(dir_.file("pad.wav"));
  const ProcessResult r =
      runTarvo({"import", bank_, dir_.file("Bell.wav"), dir_.file("pad.wav"), "--backup"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string ls = lsSamples(bank_);
  EXPECT_NE(ls.find("Bell "), std::string::npos) << ls;
  EXPECT_NE(ls.find("500 points   32000 Hz  pitch  62  loop 10-400"), std::string::npos) << ls;
  EXPECT_NE(ls.find("pad(L)"), std::string::npos) << ls;
  EXPECT_NE(ls.find("pad(R)"), std::string::npos) << ls;
  EXPECT_TRUE(fileExists(dir_.file("ref.bak")));
  EXPECT_TRUE(tmpEntries().empty());

  // --name, with a copy number for a taken name; --no-duplicates skips a file already there.
  ProcessResult again = runTarvo({"import", bank_, dir_.file("Bell.wav"), "--name", "Bell"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(lsSamples(bank_).find("Bell1 "), std::string::npos);
  // Taken after both earlier imports, so the comparison at the end shows that the skipped import
  // did not alter the bank by a single byte.
  const auto before = readFile(bank_);
  again = runTarvo({"import", bank_, dir_.file("Bell.wav"), "--no-duplicates"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("skipped"), std::string::npos) << again.err;
  EXPECT_EQ(readFile(bank_), before);
}

TEST_F(CliTest, ImportConvertsFloatingPointAndSaysSo) {
  WavBuilder()
      .format(3, 1, 44100, 32)
      .data(floatData(1000))
      .sampler(70, 20, 899)
      .write(dir_.file("float.wav"));
  const ProcessResult r = runTarvo({"import", bank_, dir_.file("float.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("converted"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("to 24-bit PCM"), std::string::npos) << r.err;
  const std::string ls = lsSamples(bank_);
  EXPECT_NE(ls.find("float"), std::string::npos) << ls;
  // The loop and unity note libsndfile reads come through the conversion.
  EXPECT_NE(ls.find("1000 points   44100 Hz  pitch  70  loop 20-900"), std::string::npos) << ls;
  EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(CliTest, ImportConvertsSoxExtensibleTwentyFourBitFiles) {
  if (!fileExists(kSox)) GTEST_SKIP() << "sox is not installed";
  const std::string in = dir_.file("deep.wav");
  // sox makes the input itself: -n means no input file, and 0.1 seconds at 48000 Hz gives the 4800
  // points looked for below. The path is quoted for the shell.
  const std::string cmd =
      std::string(kSox) + " -q -n -r 48000 -b 24 '" + in + "' synth 0.1 sine 300 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const ProcessResult r = runTarvo({"import", bank_, in});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("converted"), std::string::npos) << r.err;
  EXPECT_NE(lsSamples(bank_).find("4800 points   48000 Hz"), std::string::npos);
}

TEST_F(CliTest, ImportRefusalsLeaveTheBankAsItWas) {
  const auto before = readFile(bank_);
  WavBuilder().format(1, 4, 8000, 16).data(WavBytes(64)).write(dir_.file("quad.wav"));
  ProcessResult r = runTarvo({"import", bank_, dir_.file("quad.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("4 channels"), std::string::npos) << r.err;
  // A file the engine fails on for another reason is not converted: its error stands.
  WavBytes cut = WavBuilder().format(1, 1, 8000, 16).data(WavBytes(64)).build();
  // Shortened after it was built, so the header still announces all 64 bytes of data while the
  // file ends 10 bytes early.
  cut.resize(cut.size() - 10);
  writeFile(dir_.file("cut.wav"), cut);
  r = runTarvo({"import", bank_, dir_.file("cut.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("SF_ERR_READ"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("converted"), std::string::npos) << r.err;
  // Plain text without a RIFF header, so it fails on its format and not on a short read.
  writeFile(dir_.file("text.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
  r = runTarvo({"import", bank_, dir_.file("text.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("SF_ERR_FORMAT"), std::string::npos) << r.err;
  r = runTarvo({"import", bank_, dir_.file("none.wav")});
  EXPECT_EQ(r.exitCode, 1);
  // 21 characters is one more than a SoundFont name can hold. The file would be refused too, with
  // 1, so the 2 shows that the command line is checked first.
  r = runTarvo({"import", bank_, dir_.file("quad.wav"), "--name", std::string(21, 'x')});
  EXPECT_EQ(r.exitCode, 2);
  // One comparison covers all five refused imports, since none of them may touch the bank.
  EXPECT_EQ(readFile(bank_), before);
  EXPECT_TRUE(tmpEntries().empty());
}

}  // namespace
}  // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST_F(CliTest, ImportOfATwentyFourBitFileSaysTheBankBecomes204) {
  // Points with low bytes: 0x123456, 0x000102, ...
  WavBytes points;
  for (int i = 0; i < 30; ++i) {
    // Low byte first. The values run from 0x123456 to 0x123473, and the lowest byte is never 0, so
    // the sample cannot pass for 16-bit data.
    points.push_back(static_cast<unsigned char>(0x56 + i));
    points.push_back(0x34);
    points.push_back(0x12);
  }
  WavBuilder().format(1, 1, 44100, 24).data(points).write(dir_.file("deep.wav"));
  const ProcessResult r = runTarvo({"import", bank_, dir_.file("deep.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("tarvo: " + bank_ + " is written as version 2.04; " + bank_ +
                       " was version 2.01 (it holds 24-bit samples, whose low bytes only 2.04 "
                       "keeps)\n"),
            std::string::npos)
      << r.err;
  // The imported sample has real low bytes; the others are 16-bit data stored with zeros.
  const std::string ls = lsSamples(bank_);
  // The line break is part of the search: without it the text would also match the samples marked
  // "24-bit (low bytes 0)".
  EXPECT_NE(ls.find("mono  24-bit\n"), std::string::npos) << ls;
  EXPECT_NE(ls.find("Piano C4                   100 points   44100 Hz  pitch  60 -5 cents  "
                    "loop 8-90  mono  24-bit (low bytes 0)\n"),
            std::string::npos)
      << ls;
  const ProcessResult json = runTarvo({"ls", bank_, "samples", "--json"});
  // The imported sample is listed first. The three that were there before count as "zero": they
  // have low bytes now, but empty ones.
  EXPECT_EQ(jsonQuery(json.out, "[s['lowBytes'] for s in d['samples']]"),
            R"(["data", "zero", "zero", "zero"])");
  const ProcessResult show = runTarvo({"show", bank_, "sample", "Piano C4"});
  EXPECT_NE(show.out.find("  bit depth       24 (its low bytes are all 0: 16-bit data)\n"),
            std::string::npos)
      << show.out;
  // Written again, the bank keeps 2.04 and nothing is said.
  const ProcessResult again = runTarvo({"rename", bank_, "preset", "0:0", "Again"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");
}

TEST_F(CliTest, SixteenBitSamplesHaveNoLowBytesInJson) {
  const ProcessResult json = runTarvo({"ls", bank_, "samples", "--json"});
  // null means that the bank stores no low bytes at all, which is kept apart from the "zero" of
  // low bytes that are stored but all 0.
  EXPECT_EQ(jsonQuery(json.out, "[s['lowBytes'] for s in d['samples']]"), "[null, null, null]");
}

}  // namespace
}  // namespace tarvo::test
