// tarvo play as a process: a preset, an instrument and a sample rendered by the sounding
// substitute device into a WAV file of the expected length that is not silent, and one clean
// error line for a bank, a record or a device that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "tool_runner.h"

namespace tarvo::test {
namespace {

// The play tests use this installed bank and are skipped where it does not exist.
constexpr const char *kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The zeros double as the answer for a file that is too short or is not a WAV, so the checks on
// channels and rate then fail.
struct WavInfo {
  unsigned channels = 0, rate = 0, bits = 0;
  double seconds = 0;
  double rms = 0;
};

// Reads fixed offsets and takes everything after byte 44 as samples, so it suits only a file with
// the plain 44-byte header and 16-bit data. The size is tested first because the other two checks
// read into the buffer.
WavInfo wavInfo(const std::string &path) {
  const std::vector<unsigned char> b = readFile(path);
  WavInfo w;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
    return w;
  w.channels = b[22] | b[23] << 8;
  w.rate = b[24] | b[25] << 8 | b[26] << 16;
  w.bits = b[34] | b[35] << 8;
  // Counts 16-bit values over all channels, not frames.
  const std::size_t points = (b.size() - 44) / 2;
  double sum = 0;
  for (std::size_t i = 0; i < points; ++i) {
    // The cast restores the sign: the bytes 00 80 combine to 32768 and become -32768.
    const auto x = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    sum += static_cast<double>(x) * x;
  }
  // Dividing by the channels turns values into frames: 123480 values in stereo at 44100 Hz last
  // 1.4 seconds.
  if (w.channels != 0 && w.rate != 0) w.seconds = static_cast<double>(points) / w.channels / w.rate;
  w.rms = points == 0 ? 0 : std::sqrt(sum / static_cast<double>(points));
  return w;
}

class PlayCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTimGM)) GTEST_SKIP() << "TimGM6mb is not installed";
    // All three managers on the path, so that no installed manager is used.
    for (const char *file : {"KORVA32.so", "zorman32.so", "q5530man.so"}) {
      // The managers are copied before the variable below points at their directory.
      std::filesystem::copy_file(std::string(TARVO_MANAGER_BUILD_DIR) + "/" + file,
                                 managers.file(file));
    }
    path = std::make_unique<ScopedEnv>("TARVO_MANAGER_PATH", managers.path().c_str());
    sound = std::make_unique<ScopedEnv>("TARVO_SOUND", nullptr);
  }
  // Members are destroyed in reverse order, so the environment objects go before the directories
  // that they refer to.
  TempDir dir, managers;
  std::unique_ptr<ScopedEnv> path, sound;
};

struct PlayRow {
  const char *name;
  std::vector<std::string> args;  // after "play BANK"
  double seconds;                 // notes and the half second of release
};
void PrintTo(const PlayRow &r, std::ostream *os) { *os << r.name; }

class PlayRows : public PlayCommand, public ::testing::WithParamInterface<PlayRow> {};

// The length is allowed to run over by 0.75 seconds but hardly to fall short, since a short file
// would mean lost notes. The RMS is in 16-bit units, so 100 is a low bar that only rules out
// silence.
TEST_P(PlayRows, WavOfTheExpectedLengthThatSounds) {
  const PlayRow &row = GetParam();
  const std::string wav = dir.file("out.wav");
  std::vector<std::string> args = {"play", kTimGM};
  args.insert(args.end(), row.args.begin(), row.args.end());
  args.push_back("--wav");
  args.push_back(wav);
  const ProcessResult r = runTarvo(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("played "), std::string::npos) << r.out;
  const WavInfo w = wavInfo(wav);
  EXPECT_EQ(w.channels, 2u);
  EXPECT_EQ(w.rate, 44100u);
  EXPECT_EQ(w.bits, 16u);
  // The clock runs from the first note to the close: the held notes and the release, plus
  // what the process needs between the calls.
  EXPECT_GE(w.seconds, row.seconds - 0.01);
  EXPECT_LE(w.seconds, row.seconds + 0.75);
  EXPECT_GT(w.rms, 100.0) << "silent";
}

// Notes in sequence add up and a chord counts once, plus 0.5 of release: three notes of 0.3 give
// 1.4, and a chord of 0.4 gives 0.9. Without --notes a single note is played, hence 0.3 + 0.5 =
// 0.8.
const PlayRow kRows[] = {
    {"PresetNotesOneAfterAnother",
     {"preset", "0:0", "--notes", "60,64,67", "--length", "0.3"},
     1.4},
    {"PresetChord",
     {"preset", "0:0", "--notes", "60,64,67", "--chord", "--length", "0.4", "--velocity", "90"},
     0.9},
    {"DrumKit", {"preset", "128:0", "--notes", "36,38", "--length", "0.25"}, 1.0},
    {"InstrumentByPosition", {"instrument", "#1", "--length", "0.3"}, 0.8},
    {"SampleMovedToTheNotes", {"sample", "#1", "--notes", "60,72", "--length", "0.2"}, 0.9},
    {"SampleChord", {"sample", "#1", "--notes", "60,67", "--chord", "--length", "0.3"}, 0.8},
};

INSTANTIATE_TEST_SUITE_P(Play, PlayRows, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Here args holds the whole command line, including play, unlike the rows above.
struct ErrorRow {
  const char *name;
  std::vector<std::string> args;
  const char *says;
  int exitCode;
};
void PrintTo(const ErrorRow &r, std::ostream *os) { *os << r.name; }

class PlayErrors : public PlayCommand, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(PlayErrors, OneCleanErrorLineAndNoFile) {
  const ErrorRow &row = GetParam();
  const std::string wav = dir.file("out.wav");
  std::vector<std::string> args = row.args;
  // The table is built before any test has its directory, so BANK and MISSING are placeholders
  // filled in here. Nothing creates missing.sf2.
  for (std::string &a : args) {
    if (a == "BANK") a = kTimGM;
    if (a == "MISSING") a = dir.file("missing.sf2");
  }
  // Every row asks for a WAV file, which gives the check at the end its meaning: a failed command
  // must not leave one behind.
  args.push_back("--wav");
  args.push_back(wav);
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, row.exitCode);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(wav));
}

// Exit code 1 is for something that cannot be found, such as a bank, a record or a device, and 2
// for a command line that is wrong in itself, such as note 128, one past the highest.
const ErrorRow kErrors[] = {
    {"NoSuchBank", {"play", "MISSING", "preset", "0:0"}, "cannot open", 1},
    {"NoSuchPreset", {"play", "BANK", "preset", "9:99"}, "no preset 009:099", 1},
    {"NoSuchInstrument",
     {"play", "BANK", "instrument", "Nothing Here"},
     "SF_ERR_INSTR_NOT_FOUND",
     1},
    {"NoSuchSample", {"play", "BANK", "sample", "Nothing Here"}, "SF_ERR_SMPL_NOT_FOUND", 1},
    {"NoSuchDevice", {"play", "BANK", "preset", "0:0", "--device", "3"}, "there is no device 3", 1},
    {"BadNote", {"play", "BANK", "preset", "0:0", "--notes", "60,128"}, "a note must be", 2},
    {"BadKind", {"play", "BANK", "layer", "1"}, "say 'preset B:P'", 2},
};

INSTANTIATE_TEST_SUITE_P(Play, PlayErrors, ::testing::ValuesIn(kErrors),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
