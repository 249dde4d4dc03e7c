// tarvo convert between SoundFont 2 and SoundFont 3 against the reference tools doing the same
// work, measured side by side in one run:
// - FluidR3_GM to SoundFont 3 at the default quality: its size (at most 20 MB) and its time
//   against oggenc encoding the same samples (the WAV files of `tarvo export --all`) one after
//   another at the same quality;
// - MuseScore_General_Lite from SoundFont 3 to SoundFont 2 against FluidSynth loading the bank
//   with every sample (decoding every stream).
// Medians of interleaved rounds; the oggenc reference runs once (it is thousands of processes).
//
//   bash scripts/bench.sh sf3     (or build-bench/bench/bench_sf3 [SF2 BANK] [SF3 BANK])
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kSf2Bank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char *kSf3Bank = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
constexpr const char *kQuality = "2.8";  // the tool's default
constexpr int kRounds = 3;

}  // namespace

int main(int argc, char **argv) {
  const std::string sf2 = argc > 1 ? argv[1] : kSf2Bank, sf3 = argc > 2 ? argv[2] : kSf3Bank;
  const fs::path work =
      fs::temp_directory_path() / ("tarvo-sf3-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::string tool = TARVO_TOOL, fluid = bench::probePath(argv[0], "probe_fluid");
  const std::string encoded = (work / "out.sf3").string(), decoded = (work / "out.sf2").string();

  std::vector<double> encode, decode, fluidLoad;
  for (int round = 0; round < kRounds; ++round) {
    encode.push_back(bench::runChild({tool, "convert", sf2, encoded, "--force"}).ms);
    decode.push_back(bench::runChild({tool, "convert", sf3, decoded, "--force"}).ms);
    fluidLoad.push_back(bench::runChild({fluid, sf3, "1", "samples"}).ms);
  }
  const double sizeMB = static_cast<double>(fs::file_size(encoded)) / 1e6;

  // oggenc over the same samples, one file after another.
  const fs::path wavs = work / "wav";
  bench::runChild({tool, "export", sf2, "--all", wavs.string()});
  double oggenc = 0;
  std::size_t files = 0;
  for (const auto &entry : fs::directory_iterator(wavs)) {
    oggenc += bench::runChild({"/usr/bin/oggenc", "-Q", "-q", kQuality, "-o",
                               (work / "x.ogg").string(), entry.path().string()})
                  .ms;
    ++files;
  }

  const double enc = bench::median(encode), dec = bench::median(decode),
               load = bench::median(fluidLoad);
  std::printf("SoundFont 2 to 3, %s at quality %s: %.0f ms, %.2f MB (limit 20 MB)\n", sf2.c_str(),
              kQuality, enc, sizeMB);
  std::printf(
      "  oggenc, the same %zu files one after another: %.0f ms: tarvo takes %.2fx (%u "
      "processors)\n",
      files, oggenc, enc / oggenc, std::thread::hardware_concurrency());
  std::printf("SoundFont 3 to 2, %s: %.0f ms\n", sf3.c_str(), dec);
  std::printf(
      "  FluidSynth loading it with every sample: %.0f ms: tarvo takes %.2fx (limit 1.5x)\n", load,
      dec / load);
  fs::remove_all(work);
  return 0;
}
