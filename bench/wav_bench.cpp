// WAV export and import against a plain copy of the same number of bytes through a 1 MiB buffer,
// measured side by side in one run (best of several rounds each), with the memory each adds at
// its peak:
// - every sample of a bank exported as WAV files, pairs as stereo files (default FluidR3_GM),
//   against the same bytes copied into one file and into as many files as the export makes
//   (each as large as one sample's data: the export's own cost without that of making files);
// - a 100 MB stereo 16-bit WAV file imported into a new bank.
//
//   bash scripts/bench.sh wav        (or build-bench/bench/bench_wav other.sf2)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export_jobs.h"
#include "tarvo.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRuns = 5;
constexpr std::uint64_t kImportBytes = 100'000'000;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Copies the first `bytes` bytes of `from` to `to` through a 1 MiB buffer.
double copyBytes(const std::string &from, const std::string &to, std::uint64_t bytes) {
  std::filesystem::remove(to);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buffer(1 << 20);
  for (std::uint64_t done = 0; done < bytes;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - done));
    const ssize_t n = ::read(in, buffer.data(), want);
    if (n <= 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
    done += static_cast<std::uint64_t>(n);
  }
  ::close(in);
  ::close(out);
  return seconds(start);
}

// Copies consecutive pieces of `from`, one per entry of `sizes`, each into a new file of `dir`.
double copyIntoFiles(const std::string &from, const std::filesystem::path &dir,
                     const std::vector<std::uint64_t> &sizes) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 20);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string to = (dir / (std::to_string(i) + ".bin")).string();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uint64_t done = 0; done < sizes[i];) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), sizes[i] - done));
      const ssize_t n = ::read(in, buffer.data(), want);
      if (n <= 0) break;
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
      done += static_cast<std::uint64_t>(n);
    }
    ::close(out);
  }
  ::close(in);
  return seconds(start);
}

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

struct Figures {
  double best = 1e9;
  long peakKiB = 0;
};

Figures timeExport(const std::string &bankPath, const std::filesystem::path &dir, int runs,
                   std::vector<std::uint64_t> *sizes) {
  Figures f;
  SFBankHandle bank = nullptr;
  if (sfOpen(bankPath.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
    std::printf("%s does not load\n", bankPath.c_str());
    std::exit(1);
  }
  const std::vector<bench::ExportJob> jobs = bench::exportJobs(bank, sizes);
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::sync();
    resetPeak();
    const long before = statusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const std::string out = (dir / (std::to_string(i) + ".wav")).string();
      const SFErr err = jobs[i].pair ? sfSPSmplExport2Wave(bank, jobs[i].sample, out.c_str())
                                     : sfSmplExport2Wave(bank, jobs[i].sample, out.c_str());
      if (err != SF_OK) {
        std::printf("export of sample %zu failed with %u\n", i, err);
        std::exit(1);
      }
    }
    f.best = std::min(f.best, seconds(start));
    f.peakKiB = std::max(f.peakKiB, statusKiB("VmHWM:") - before);
  }
  (void)sfRelease(bank);
  return f;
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

Figures timeImport(const std::string &wav, int runs) {
  Figures f;
  const char name[20] = "Big";
  for (int run = 0; run < runs; ++run) {
    SFBankHandle bank = nullptr;
    if (sfNew(&bank) != SF_OK) std::abort();
    ::sync();
    resetPeak();
    const long before = statusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    SFSmplHandle s = nullptr;
    const SFErr err = sfImportSmplWave(wav.c_str(), bank, name, &s);
    const double t = seconds(start);
    if (err != SF_OK) {
      std::printf("import failed with %u\n", err);
      std::exit(1);
    }
    f.best = std::min(f.best, t);
    f.peakKiB = std::max(f.peakKiB, statusKiB("VmHWM:") - before);
    (void)sfRelease(bank);  // removes the sample data files
  }
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bankPath = argc > 1 ? argv[1] : kDefaultBank;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvo-wav-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "tmp");
  setenv("TMP", (dir / "tmp").c_str(), 1);
  const std::string copy = (dir / "copy.bin").string();

  if (std::filesystem::exists(bankPath)) {
    std::vector<std::uint64_t> sizes;
    // Rounds alternate so that all see the same state of the machine.
    double copyBest = 1e9;
    double filesBest = 1e9;
    Figures exp;
    std::uint64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
      const Figures one = timeExport(bankPath, dir / "export", 1, &sizes);
      exp.best = std::min(exp.best, one.best);
      exp.peakKiB = std::max(exp.peakKiB, one.peakKiB);
      bytes = 0;
      for (std::uint64_t n : sizes) bytes += n;
      copyBest = std::min(copyBest, copyBytes(bankPath, copy, bytes));
      filesBest = std::min(filesBest, copyIntoFiles(bankPath, dir / "files", sizes));
    }
    std::printf("export of %s: %zu WAV files, %.1f MB of sample data\n", bankPath.c_str(),
                sizes.size(), double(bytes) / 1e6);
    std::printf("plain copy (1 MiB buffer), one file   %8.3f s\n", copyBest);
    std::printf("plain copy (1 MiB buffer), %zu files %8.3f s\n", sizes.size(), filesBest);
    std::printf(
        "WAV export, every sample              %8.3f s   ratio %.2f to one file, %.2f to "
        "%zu files   peak memory +%ld KiB\n",
        exp.best, exp.best / copyBest, exp.best / filesBest, sizes.size(), exp.peakKiB);
    std::filesystem::remove_all(dir / "export");
    std::filesystem::remove_all(dir / "files");
  } else {
    std::printf("%s not found: export not measured\n", bankPath.c_str());
  }

  const std::string wav = (dir / "big.wav").string();
  writeBigWav(wav, kImportBytes);
  double copyBest = 1e9;
  Figures imp;
  for (int run = 0; run < kRuns; ++run) {
    copyBest = std::min(copyBest, copyBytes(wav, copy, kImportBytes + 44));
    const Figures one = timeImport(wav, 1);
    imp.best = std::min(imp.best, one.best);
    imp.peakKiB = std::max(imp.peakKiB, one.peakKiB);
  }
  std::printf("import of a %.0f MB stereo 16-bit WAV file\n", double(kImportBytes) / 1e6);
  std::printf("plain copy (1 MiB buffer)              %8.3f s\n", copyBest);
  std::printf(
      "WAV import                             %8.3f s   ratio %.2f   peak memory +%ld KiB\n",
      imp.best, imp.best / copyBest, imp.peakKiB);
  std::filesystem::remove_all(dir);
  return 0;
}
