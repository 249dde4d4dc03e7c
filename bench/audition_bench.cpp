// tarvo play --wav against real time: a chord on a real bank's piano (default FluidR3_GM,
// preset 0:0, the stereo grand piano) rendered into a WAV file by the sounding substitute
// device, offline. The whole process is timed (loading the bank, the download, the rendering,
// the file) and compared with the length of the sound it makes; it must be at least ten times
// faster than real time. The same chord as a MIDI file is timed through `tarvo play --midi` and,
// when the fluidsynth command is installed, through `fluidsynth -F` (its fast rendering into a
// file, reverb and chorus off), for comparison.
//
//   bash scripts/bench.sh audition      (or build-bench/bench/bench_audition other.sf2 0:0)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kChordSeconds = 10;
constexpr double kReleaseSeconds = 0.5;  // the tool's release after the last note
constexpr int kRounds = 5;
constexpr double kWanted = 10;

// The chord as a format 0 MIDI file: 480 ticks a quarter at 120 a minute, so 960 ticks a
// second; the notes start together and end after kChordSeconds, the track half a second later.
void writeChordMidi(const std::string &path) {
  const auto ticks = static_cast<std::uint32_t>(kChordSeconds * 960);
  const auto release = static_cast<std::uint32_t>(kReleaseSeconds * 960);
  auto quantity = [](std::vector<std::uint8_t> &b, std::uint32_t v) {
    std::vector<std::uint8_t> q{static_cast<std::uint8_t>(v & 0x7F)};
    while ((v >>= 7) != 0) q.insert(q.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    b.insert(b.end(), q.begin(), q.end());
  };
  std::vector<std::uint8_t> track;
  for (std::uint8_t note : {60, 64, 67}) track.insert(track.end(), {0x00, 0x90, note, 100});
  quantity(track, ticks);
  track.insert(track.end(), {0x80, 60, 0, 0x00, 0x80, 64, 0, 0x00, 0x80, 67, 0});
  quantity(track, release);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                    0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto n = static_cast<std::uint32_t>(track.size());
  file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  file.insert(file.end(), track.begin(), track.end());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(file.data()),
             static_cast<std::streamsize>(file.size()));
}

double medianSeconds(const std::vector<std::string> &args) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) ms.push_back(bench::runChild(args).ms);
  return bench::median(ms) / 1000;
}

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
  const std::string wav = (std::filesystem::temp_directory_path() /
                           ("bench_audition_" + std::to_string(::getpid()) + ".wav"))
                              .string();
  const double sound = kChordSeconds + kReleaseSeconds;

  const double seconds =
      medianSeconds({TARVO_TOOL, "play", bank, "preset", preset, "--notes", "60,64,67", "--chord",
                     "--length", std::to_string(kChordSeconds), "--wav", wav});
  const auto bytes = std::filesystem::file_size(wav);
  const double speed = sound / seconds;
  std::printf("play --wav  %s preset %s, chord 60,64,67 held %.0f s: %.2f s of sound (%ju bytes)\n",
              bank.c_str(), preset.c_str(), kChordSeconds, sound,
              static_cast<std::uintmax_t>(bytes));
  std::printf(
      "play --wav   median of %d runs %.3f s   %.1fx faster than real time (wanted: %.0fx)\n",
      kRounds, seconds, speed, kWanted);

  const std::string midi = wav + ".mid";
  writeChordMidi(midi);
  const double song = medianSeconds({TARVO_TOOL, "play", bank, "--midi", midi, "--wav", wav});
  std::printf("play --midi  the same chord as a MIDI file  %.3f s   %.1fx faster than real time\n",
              song, sound / song);
  if (std::system("command -v fluidsynth >/dev/null 2>&1") == 0) {
    const double fluid = medianSeconds({"/bin/sh", "-c",
                                        "exec fluidsynth -ni -q -R 0 -C 0 -r 44100 -F '" + wav +
                                            "' '" + bank + "' '" + midi + "' >/dev/null 2>&1"});
    std::printf("fluidsynth -F the same MIDI file         %.3f s   tarvo / fluidsynth %.2f\n",
                fluid, song / fluid);
  }
  std::filesystem::remove(midi);
  std::filesystem::remove(wav);
  return speed >= kWanted ? 0 : 1;
}
