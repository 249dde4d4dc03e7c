// WAV export and import, the rows of the speed table, against a plain copy of the same number
// of bytes through a 1 MiB buffer, measured side by side in one run (interleaved rounds,
// medians):
// - every sample of a bank exported as WAV files, pairs as stereo files (default FluidR3_GM),
//   against the same bytes copied into one file (goal: at most 1.5x) and into as many files as
//   the export makes, each as large as one sample's data (the copy's own cost of making files);
// - a 100 MB stereo 16-bit WAV file (made here) imported into a new bank;
// - peak memory does not grow with the sample's length: a new process exporting a short and one
//   exporting a very long sample (probe_export), and importing a 1 MB and the 100 MB file.
//
//   bash scripts/bench.sh wav        (or build-bench/bench/bench_wav other.sf2)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "export_jobs.h"
#include "sf2_builder.h"
#include "tarvo.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRuns = 7;
constexpr std::uint64_t kImportBytes = 100'000'000;

long statusKiB(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  }
  return -1;
}

void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Every sample of the bank exported into `dir` (made afresh); milliseconds. *sizes gets the
// data bytes of each file.
double exportMs(const std::string &bankPath, const std::filesystem::path &dir,
                std::vector<std::uint64_t> *sizes) {
  SFBankHandle bank = nullptr;
  if (sfOpen(bankPath.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
    std::printf("%s does not load\n", bankPath.c_str());
    std::exit(1);
  }
  const std::vector<bench::ExportJob> jobs = bench::exportJobs(bank, sizes);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::sync();
  const auto start = bench::Clock::now();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::string out = (dir / (std::to_string(i) + ".wav")).string();
    const SFErr err = jobs[i].pair ? sfSPSmplExport2Wave(bank, jobs[i].sample, out.c_str())
                                   : sfSmplExport2Wave(bank, jobs[i].sample, out.c_str());
    if (err != SF_OK) {
      std::printf("export of sample %zu failed with %u\n", i, err);
      std::exit(1);
    }
  }
  const double ms = bench::msSince(start);
  (void)sfRelease(bank);
  return ms;
}

// A stereo 16-bit WAV file of `bytes` data bytes (a sawtooth per channel).
void writeBigWav(const std::string &path, std::uint64_t bytes) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
  };
  auto u16 = [&](std::uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  u32(static_cast<std::uint32_t>(36 + bytes));
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(static_cast<std::uint32_t>(bytes));
  std::vector<unsigned char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<unsigned char>(i * 13 + i / 4);
  for (std::uint64_t done = 0; done < bytes;) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
    std::fwrite(block.data(), 1, n, f);
    done += n;
  }
  std::fclose(f);
}

// One import of the WAV file into a new bank; milliseconds, and the memory it added at its peak.
double importMs(const std::string &wav, long *peakKiB) {
  const char name[20] = "Big";
  SFBankHandle bank = nullptr;
  if (sfNew(&bank) != SF_OK) std::abort();
  ::sync();
  resetPeak();
  const long before = statusKiB("VmRSS:");
  const auto start = bench::Clock::now();
  SFSmplHandle s = nullptr;
  const SFErr err = sfImportSmplWave(wav.c_str(), bank, name, &s);
  const double ms = bench::msSince(start);
  if (err != SF_OK) {
    std::printf("import failed with %u\n", err);
    std::exit(1);
  }
  *peakKiB = statusKiB("VmHWM:") - before;
  (void)sfRelease(bank);  // removes the sample data files
  return ms;
}

// A bank of a short sample (1000 points), a very long one (100 million points, 200 MB, a hole
// in a sparse file) and one of 4 million points (8 MB, in the same hole, after the long one), for
// the export's peak memory. In the probe's list: 0 short, 1 long, 2 the 8 MB one.
void writeShortAndLong(const std::string &path) {
  tarvo::test::Sf2Builder b;
  b.sample("Short", std::vector<std::int16_t>(1000, 100));
  constexpr std::uint32_t kLong = 100'000'000;
  constexpr std::uint32_t kMiddle = 4'000'000;
  const std::uint32_t start = 1000 + 46;
  b.sample("Long", std::vector<std::int16_t>(16, 7))
      .positions(start, start + kLong, start + 8, start + kLong - 8);
  const std::uint32_t middle = start + kLong + 46;
  b.sample("Middle", std::vector<std::int16_t>(16, 9))
      .positions(middle, middle + kMiddle, middle + 8, middle + kMiddle - 8);
  b.extraSampleBytes((std::uint64_t{kLong} + 46 + kMiddle) * 2 + 200);
  b.write(path);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bankPath = argc > 1 ? argv[1] : kDefaultBank;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvo-wav-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "tmp");
  setenv("TMP", (dir / "tmp").c_str(), 1);
  const std::string copy = (dir / "copy.bin").string();

  // Peak memory first, while this process is small (see runChild).
  {
    const std::string bank = (dir / "short-and-long.sf2").string();
    writeShortAndLong(bank);
    const std::string probe = bench::probePath(argv[0], "probe_export");
    std::filesystem::create_directories(dir / "one");
    std::vector<double> shortKiB, middleKiB, longKiB;
    for (int i = 0; i < 3; ++i) {
      shortKiB.push_back(static_cast<double>(
          bench::runChild({probe, bank, (dir / "one").string(), "0"}).maxRssKiB));
      middleKiB.push_back(static_cast<double>(
          bench::runChild({probe, bank, (dir / "one").string(), "2"}).maxRssKiB));
      longKiB.push_back(static_cast<double>(
          bench::runChild({probe, bank, (dir / "one").string(), "1"}).maxRssKiB));
    }
    const double s = bench::median(shortKiB), m = bench::median(middleKiB),
                 l = bench::median(longKiB);
    // A sample longer than the output's 1 MiB write buffer fills it once (a fixed amount); what
    // must not grow is the peak from there on: the 8 MB sample against the 200 MB one.
    std::printf(
        "export peak memory: a process exporting a 1000-point sample %.0f KiB, a "
        "4,000,000-point sample (8 MB) %.0f KiB (%+.0f), a 100,000,000-point sample (200 MB) "
        "%.0f KiB (%+.0f against the short one, %+.0f against the 8 MB one; does not grow with "
        "the length: %s)\n",
        s, m, m - s, l, l - s, l - m, l - m < 256 ? "met" : "NOT met");
    std::filesystem::remove_all(dir / "one");
    std::filesystem::remove(bank);
  }

  if (std::filesystem::exists(bankPath)) {
    std::vector<std::uint64_t> sizes;
    std::vector<double> exportTimes, copyTimes, filesTimes;
    std::uint64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
      exportTimes.push_back(exportMs(bankPath, dir / "export", &sizes));
      bytes = 0;
      for (std::uint64_t n : sizes) bytes += n;
      copyTimes.push_back(bench::plainCopyMs(bankPath, copy, bytes));
      filesTimes.push_back(bench::plainCopyIntoFilesMs(bankPath, dir / "files", sizes));
    }
    const double e = bench::median(exportTimes);
    const double c = bench::median(copyTimes);
    const double f = bench::median(filesTimes);
    std::printf("export of %s: %zu WAV files, %.1f MB of sample data; medians of %d rounds\n",
                bankPath.c_str(), sizes.size(), double(bytes) / 1e6, kRuns);
    std::printf("plain copy (1 MiB buffer), one file     %8.1f ms\n", c);
    std::printf("plain copy (1 MiB buffer), %zu files  %8.1f ms\n", sizes.size(), f);
    std::printf(
        "WAV export, every sample                %8.1f ms   %.2fx the copy into one file "
        "(goal at most 1.5x: %s), %.2fx the copy into %zu files\n",
        e, e / c, e / c <= 1.5 ? "met" : "NOT met", e / f, sizes.size());
    std::filesystem::remove_all(dir / "export");
    std::filesystem::remove_all(dir / "files");
  } else {
    std::printf("%s not found: export not measured\n", bankPath.c_str());
  }

  const std::string wav = (dir / "big.wav").string();
  const std::string small = (dir / "small.wav").string();
  writeBigWav(wav, kImportBytes);
  writeBigWav(small, 1'000'000);
  std::vector<double> copyTimes, importTimes;
  long bigPeak = 0, smallPeak = 0, peak = 0;
  for (int run = 0; run < kRuns; ++run) {
    copyTimes.push_back(bench::plainCopyMs(wav, copy, kImportBytes + 44));
    importTimes.push_back(importMs(wav, &peak));
    bigPeak = std::max(bigPeak, peak);
    (void)importMs(small, &peak);
    smallPeak = std::max(smallPeak, peak);
  }
  const double c = bench::median(copyTimes);
  const double i = bench::median(importTimes);
  std::printf("import of a %.0f MB stereo 16-bit WAV file; medians of %d rounds\n",
              double(kImportBytes) / 1e6, kRuns);
  std::printf("plain copy (1 MiB buffer)               %8.1f ms\n", c);
  std::printf(
      "WAV import                              %8.1f ms   %.2fx the copy (goal at most "
      "1.5x: %s)\n",
      i, i / c, i / c <= 1.5 ? "met" : "NOT met");
  std::printf(
      "import peak memory: +%ld KiB for the 100 MB file, +%ld KiB for a 1 MB file (does not "
      "grow with the length: %s)\n",
      bigPeak, smallPeak, bigPeak - smallPeak < 1024 ? "met" : "NOT met");
  std::filesystem::remove_all(dir);
  return 0;
}
