// Saving a large bank compared with copying the same file: the save streams sample data and
// should take about as long as a plain read/write copy through a 1 MiB buffer. Prints both
// times, their ratio, and the memory a save adds at its peak.
//
//   bash scripts/bench.sh save        (or build-bench/bench/bench_save other.sf2)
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

#include "tarvo.h"

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRuns = 9;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A plain copy: read and write through a 1 MiB buffer.
double copyFile(const std::string &from, const std::string &to) {
  // Both the copy and the save start with no target file and everything written back.
  std::filesystem::remove(to);
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n <= 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
  }
  ::close(in);
  ::close(out);
  return seconds(start);
}

// Resident set size and its peak, in KiB, from /proc/self/status.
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
  long peakKiB = 0;  // memory above the resident size before the save
};

void timeSave(SFBankHandle bank, const std::string &target, std::uint32_t version,
              Figures *figures) {
  std::filesystem::remove(target);
  ::sync();
  resetPeak();
  const long before = statusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const SFErr err = sfSaveAsToOrg(bank, target.c_str(), 1, version);
  const double t = seconds(start);
  if (err != SF_OK) {
    std::printf("save failed with %u\n", err);
    std::exit(1);
  }
  figures->best = std::min(figures->best, t);
  figures->peakKiB = std::max(figures->peakKiB, statusKiB("VmHWM:") - before);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bankPath = argc > 1 ? argv[1] : kDefaultBank;
  if (!std::filesystem::exists(bankPath)) {
    std::printf("%s not found: nothing to measure\n", bankPath.c_str());
    return 0;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvo-save-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string copy = (dir / "copy.sf2").string();
  const std::string a = (dir / "a.sf2").string();
  const std::string b = (dir / "b.sf2").string();
  const std::string c = (dir / "c.sf2").string();
  const std::uint64_t bytes = std::filesystem::file_size(bankPath);

  // Copies and saves take turns, so that both see the same state of the machine; the best time
  // of each counts. Each save is of a bank freshly loaded from `from` (loading is not timed).
  double copyBest = 1e9;
  auto timeRounds = [&](const std::string &from, const std::string &to, std::uint32_t version,
                        Figures *figures) {
    for (int run = 0; run < kRuns; ++run) {
      copyBest = std::min(copyBest, copyFile(bankPath, copy));
      SFBankHandle bank = nullptr;
      if (sfOpen(from.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
        std::printf("%s does not load\n", from.c_str());
        std::exit(1);
      }
      timeSave(bank, to, version, figures);
      (void)sfRelease(bank);
    }
  };
  Figures v201;
  Figures v204;
  Figures deep204;
  timeRounds(bankPath, a, SF_SAVE_VERSION_201, &v201);
  timeRounds(bankPath, b, SF_SAVE_VERSION_204, &v204);
  // The 2.04 file saved again as 2.04: its points are 24-bit, low bytes are read too.
  timeRounds(b, c, SF_SAVE_VERSION_204, &deep204);
  std::filesystem::remove_all(dir);

  std::printf("bank %s, %.1f MB\n", bankPath.c_str(), double(bytes) / 1e6);
  std::printf("plain copy (1 MiB buffer)   %8.3f s\n", copyBest);
  std::printf("save as 2.01                %8.3f s   ratio %.2f   peak memory +%ld KiB\n",
              v201.best, v201.best / copyBest, v201.peakKiB);
  std::printf("save as 2.04                %8.3f s   ratio %.2f   peak memory +%ld KiB\n",
              v204.best, v204.best / copyBest, v204.peakKiB);
  std::printf("2.04 bank saved as 2.04    %8.3f s   ratio %.2f   peak memory +%ld KiB\n",
              deep204.best, deep204.best / copyBest, deep204.peakKiB);
  return 0;
}
