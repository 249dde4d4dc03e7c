// tarvo play --wav against real time: a chord on a real bank's piano (default FluidR3_GM,
// preset 0:0, the stereo grand piano) rendered into a WAV file by the sounding substitute
// device, offline. The whole process is timed (loading the bank, the download, the rendering,
// the file) and compared with the length of the sound it makes; it must be at least ten times
// faster than real time.
//
//   bash scripts/bench.sh audition      (or build-bench/bench/bench_audition other.sf2 0:0)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kChordSeconds = 10;
constexpr double kReleaseSeconds = 0.5;  // the tool's release after the last note
constexpr int kRounds = 5;
constexpr double kWanted = 10;

}  // namespace

int main(int argc, char **argv) {
  const std::string bank = argc > 1 ? argv[1] : kDefaultBank;
  const std::string preset = argc > 2 ? argv[2] : "0:0";
  if (!std::filesystem::exists(bank)) {
    std::fprintf(stderr, "bench_audition: %s is not installed\n", bank.c_str());
    return 1;
  }
  ::setenv("TARVO_MANAGER_PATH", TARVO_MANAGER_BUILD_DIR, 1);
  for (const char *name : {"TARVO_SOUND", "TARVO_KORVA_CONFIG", "TARVO_ZOR_CONFIG",
                           "TARVO_Q5530_CONFIG", "TARVO_SOUND_EVENTS"})
    ::unsetenv(name);
  const std::filesystem::path wav = std::filesystem::temp_directory_path() /
                                    ("bench_audition_" + std::to_string(::getpid()) + ".wav");
  const std::vector<std::string> args = {
      TARVO_TOOL, "play",      bank,      "preset",   preset,
      "--notes",  "60,64,67",  "--chord", "--length", std::to_string(kChordSeconds),
      "--wav",    wav.string()};
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) ms.push_back(bench::runChild(args).ms);
  const auto bytes = std::filesystem::file_size(wav);
  std::filesystem::remove(wav);
  const double sound = kChordSeconds + kReleaseSeconds;
  const double seconds = bench::median(ms) / 1000;
  const double speed = sound / seconds;
  std::printf("play --wav  %s preset %s, chord 60,64,67 held %.0f s: %.2f s of sound (%ju bytes)\n",
              bank.c_str(), preset.c_str(), kChordSeconds, sound,
              static_cast<std::uintmax_t>(bytes));
  std::printf(
      "play --wav  median of %d runs %.3f s   %.1fx faster than real time (wanted: %.0fx)\n",
      kRounds, seconds, speed, kWanted);
  return speed >= kWanted ? 0 : 1;
}
