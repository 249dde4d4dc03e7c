// The other formats checked by real readers on real banks: FluidSynth plays SoundFont 3 banks
// the tool writes and reads, and Polyphone reads its SFZ. These run in the normal build only
// (each converts a whole real bank).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli_fixture.h"
#include "fluid_render.h"

namespace tarvo::test {
namespace {

constexpr const char *kMuseScoreLite = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
constexpr int kRate = 44100;

// Middle C at velocity 100 for half a second and a quarter second of its release, played by a
// fresh synthesizer sharing `owner`'s font (so that every note starts from the same state).
std::vector<float> note(const FluidRenderer &owner, int font, int bank, int program) {
  FluidRenderer fresh;
  const int shared = fresh.share(owner, font);
  if (shared < 0 || !fresh.select(shared, bank, program)) return {};
  fresh.noteOn(60, 100);
  std::vector<float> out = fresh.render(kRate / 2);
  fresh.noteOff(60);
  fresh.render(kRate / 4, &out);
  return out;
}

double loudnessDb(const std::vector<float> &stereo) {
  double sum = 0;
  for (float v : stereo) sum += double(v) * v;
  return 10 * std::log10(sum / std::max<std::size_t>(stereo.size(), 1) + 1e-20);
}

// The power spectrum of the held part of a note: the mono sum of its first 16384 frames under a
// Hann window, by bins of 44100 / 16384 Hz.
std::vector<double> powerSpectrum(const std::vector<float> &stereo) {
  constexpr std::size_t n = 16384;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n && 2 * i + 1 < stereo.size(); ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * i / (n - 1));
    x[i] = hann * (stereo[2 * i] + stereo[2 * i + 1]);
  }
  // Iterative radix-2 FFT.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * 3.14159265358979 / len);
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
  std::vector<double> power(n / 2);
  for (std::size_t bin = 0; bin < n / 2; ++bin) power[bin] = std::norm(x[bin]);
  return power;
}

// The frequency of the strongest partial between 30 Hz and 11 kHz, and its power in dB.
std::pair<double, double> strongestPartial(const std::vector<double> &power) {
  const double binHz = kRate / 16384.0;
  std::size_t best = static_cast<std::size_t>(30 / binHz);
  for (std::size_t bin = best; bin < static_cast<std::size_t>(11000 / binHz); ++bin)
    if (power[bin] > power[best]) best = bin;
  return {best * binHz, 10 * std::log10(power[best] + 1e-30)};
}

// The power near `hz` (its bin and the next ones), in dB.
double powerNear(const std::vector<double> &power, double hz) {
  const auto bin = static_cast<std::size_t>(hz / (kRate / 16384.0) + 0.5);
  double p = 0;
  for (std::size_t b = bin > 2 ? bin - 2 : 0; b <= bin + 2 && b < power.size(); ++b)
    p = std::max(p, power[b]);
  return 10 * std::log10(p + 1e-30);
}

class RealFormats : public CliTest {
 protected:
  void SetUp() override {
#if defined(TARVO_SANITIZED_BUILD)
    GTEST_SKIP() << "whole real banks converted: normal build only";
#endif
    CliTest::SetUp();
  }
};

TEST_F(RealFormats, MuseScoreLiteDecodedPlaysExactlyAsFluidSynthPlaysTheSoundFont3) {
  const std::string sf2 = dir_.file("lite.sf2");
  const ProcessResult r = runTarvo({"convert", kMuseScoreLite, sf2});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  FluidRenderer original, decoded;
  const int a = original.load(kMuseScoreLite), b = decoded.load(sf2);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const auto presets = original.presets(a);
  ASSERT_EQ(decoded.presets(b), presets);
  ASSERT_GT(presets.size(), 100u);
  for (const auto &[bank, program] : presets) {
    const std::vector<float> x = note(original, a, bank, program),
                             y = note(decoded, b, bank, program);
    ASSERT_EQ(x.size(), y.size());
    float worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(x[i] - y[i]));
    EXPECT_LE(worst, 1.0f / 32768) << bank << ":" << program;
  }
}

TEST_F(RealFormats, TimGM6mbAsSoundFont3SoundsTheSameNoteAtTheSameLoudness) {
  const std::string sf3 = dir_.file("tim.sf3");
  const ProcessResult r = runTarvo({"convert", kRealBank, sf3});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  FluidRenderer original, compressed;
  const int a = original.load(kRealBank), b = compressed.load(sf3);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const auto presets = original.presets(a);
  ASSERT_EQ(compressed.presets(b), presets);
  for (const auto &[bank, program] : presets) {
    SCOPED_TRACE(std::to_string(bank) + ":" + std::to_string(program));
    const std::vector<float> x = note(original, a, bank, program),
                             y = note(compressed, b, bank, program);
    const double lx = loudnessDb(x), ly = loudnessDb(y);
    if (lx < -90 && ly < -90) continue;  // a preset silent at middle C
    EXPECT_NEAR(ly, lx, 1.0);
    // The same note: the original's strongest partial is, within 3 dB, the strongest partial
    // of the compressed note too (a note moved by a semitone has next to nothing there).
    const std::vector<double> py = powerSpectrum(y);
    const double hzX = strongestPartial(powerSpectrum(x)).first;
    const auto [hzY, dbY] = strongestPartial(py);
    EXPECT_GT(powerNear(py, hzX), dbY - 3) << hzX << " Hz against " << hzY << " Hz";
  }
}

TEST_F(RealFormats, SoundFont3ToSoundFont2AndBackKeepsEveryRecordNameAndLoop) {
  const std::string sf2 = dir_.file("lite.sf2"), again = dir_.file("again.sf3");
  ASSERT_EQ(runTarvo({"convert", kMuseScoreLite, sf2}).exitCode, 0);
  ASSERT_EQ(runTarvo({"convert", sf2, again}).exitCode, 0);
  const ProcessResult d = runTarvo({"diff", kMuseScoreLite, again});
  std::istringstream lines(d.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_NE(line.find("points differ"), std::string::npos) << line;
  EXPECT_GT(count, 0u);
}

// What tarvo convert --per-preset says a preset loses, by "BBB:PPP".
std::set<std::string> lossyPresets(const std::string &err) {
  std::set<std::string> lossy;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("preset ");
    if (at != std::string::npos && line.find("not carried") != std::string::npos)
      lossy.insert(line.substr(at + 7, 7));
  }
  return lossy;
}

TEST_F(RealFormats, PolyphoneReadsTheSfzBackAndItPlaysAsTheBankDoes) {
  const std::string out = dir_.file("sfz"), back = dir_.file("back");
  const ProcessResult r = runTarvo({"convert", kRealBank, "--per-preset", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::set<std::string> lossy = lossyPresets(r.err);
  std::filesystem::create_directory(back);
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::directory_iterator(out))
    if (e.path().extension() == ".sfz") files.push_back(e.path());
  ASSERT_GT(files.size(), 100u);
  // Polyphone converts one file per process: eight at a time through xargs, headless as on a
  // machine without a display. The list goes to xargs NUL-separated, the names as arguments.
  ScopedEnv headless("QT_QPA_PLATFORM", "offscreen");
  std::string list;
  for (const auto &f : files) list += f.string() + '\0';
  runProcess(
      "xargs",
      {"-0", "-P", "8", "-n", "1", "sh", "-c",
       "polyphone -1 -i \"$1\" -d \"$0\" -o \"$(basename \"$1\" .sfz)\" >/dev/null 2>&1", back},
      list);

  FluidRenderer original;
  const int a = original.load(kRealBank);
  ASSERT_GE(a, 0);
  std::size_t compared = 0;
  for (const auto &f : files) {
    const std::string name = f.stem().string();  // "BBB-PPP Name"
    const int bank = std::stoi(name.substr(0, 3)), program = std::stoi(name.substr(4, 3));
    if (lossy.count(name.substr(0, 3) + ":" + name.substr(4, 3))) continue;
    // Polyphone's reader lowers a region's attenuation by its amplitude LFO's depth, which
    // SoundFont 2 players do not: those presets are not compared.
    std::ifstream text(f);
    const std::string sfz((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    if (sfz.find("amplfo_depth") != std::string::npos) continue;
    SCOPED_TRACE(name);
    FluidRenderer read;
    const int b = read.load(back + "/" + name + ".sf2");
    ASSERT_GE(b, 0);
    const auto presets = read.presets(b);
    ASSERT_EQ(presets.size(), 1u);
    const double lx = loudnessDb(note(original, a, bank, program));
    const double ly = loudnessDb(note(read, b, presets[0].first, presets[0].second));
    EXPECT_NEAR(ly, lx, 1.0);
    ++compared;
  }
  EXPECT_GT(compared, 60u);
}

}  // namespace
}  // namespace tarvo::test
