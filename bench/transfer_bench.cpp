// Sample transfer to a synthesizer device against a plain copy of the same sample bytes. Every
// RAM sample of a large bank (FluidR3_GM by default) goes to a substitute device with room for
// all of them, in the chunks of the sample-chunk layout, once through a dispatch manager and once
// through the KORVA manager; the reference reads the same bytes of the same file through a 1 MiB
// buffer into memory of each sample's size, as the device keeps them. Rounds alternate; the
// medians and their ratios are printed, then the engine's heap at its peak during the transfer
// of the shortest and of the longest sample, which does not grow with the sample's length.
//
//   bash scripts/bench.sh transfer        (or build-bench/bench/bench_transfer other.sf2)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/manager_calls.h"
#include "device/transfer.h"
#include "model/records.h"
#include "platform/dynlib.h"
#include "platform/heap.h"
#include "tarvo.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kDefaultBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Sample {
  std::uint64_t offset;  // of its first point in the file
  std::uint64_t bytes;
};

// The reference: each sample's bytes read through a 1 MiB buffer and copied into memory of its
// own, which is what the device does with the chunks it receives. Milliseconds.
double plainCopyMs(const std::string &path, const std::vector<Sample> &samples) {
  std::vector<std::unique_ptr<unsigned char[]>> held;
  held.reserve(samples.size());
  const auto start = Clock::now();
  const int in = ::open(path.c_str(), O_RDONLY);
  if (in < 0) std::abort();
  std::vector<unsigned char> buffer(1 << 20);
  for (const Sample &s : samples) {
    held.emplace_back(new unsigned char[s.bytes]);
    if (::lseek(in, static_cast<off_t>(s.offset), SEEK_SET) < 0) std::abort();
    for (std::uint64_t done = 0; done < s.bytes;) {
      const auto want =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), s.bytes - done));
      const ssize_t n = ::read(in, buffer.data(), want);
      if (n <= 0) std::abort();
      std::copy(buffer.begin(), buffer.begin() + n, held.back().get() + done);
      done += static_cast<std::uint64_t>(n);
    }
  }
  ::close(in);
  const double ms = msSince(start);
  return ms;  // the held copies are freed after the clock stops
}

struct Binding {
  const char *name;
  const char *library;  // the manager placed alone on the search path
};

// Binds the one device of `library`, copied alone into a directory of its own.
void bind(const fs::path &work, const Binding &b) {
  tarvo::device::deviceStateReset();
  const fs::path dir = work / b.name;
  fs::create_directories(dir);
  fs::copy_file(fs::path(TARVO_MANAGER_BUILD_DIR) / b.library, dir / b.library,
                fs::copy_options::overwrite_existing);
  ::setenv("TARVO_MANAGER_PATH", dir.c_str(), 1);
  if (sfDrvStartDev(0) != SF_OK) {
    std::fprintf(stderr, "the %s manager could not be bound\n", b.name);
    std::exit(1);
  }
}

double transferMs(SFBankHandle bank, const std::vector<SFSmpl *> &samples) {
  const auto start = Clock::now();
  for (SFSmpl *s : samples) {
    if (tarvo::device::transferSample(bank, s) != SF_OK) {
      std::fprintf(stderr, "transfer of %.20s failed\n", s->shdr.name);
      std::exit(1);
    }
  }
  const double ms = msSince(start);
  if (sfDrvClearDRAM(bank) != SF_OK) std::exit(1);
  return ms;
}

// The engine's heap added at its peak while one sample is transferred, in bytes.
std::size_t peakOfOne(SFBankHandle bank, SFSmpl *s) {
  const std::size_t base = tarvo::platform::heapLiveBytes();
  tarvo::platform::heapPeakReset();
  if (tarvo::device::transferSample(bank, s) != SF_OK) std::exit(1);
  const std::size_t peak = tarvo::platform::heapPeakBytes() - base;
  if (sfDrvClearDRAM(bank) != SF_OK) std::exit(1);
  return peak;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string path = argc > 1 ? argv[1] : kDefaultBank;
  if (!fs::exists(path)) {
    std::fprintf(stderr, "%s is missing (scripts/setup.sh installs fluid-soundfont-gm)\n",
                 path.c_str());
    return 1;
  }
  const fs::path work =
      fs::temp_directory_path() / ("tarvo-transfer-bench-" + std::to_string(::getpid()));
  fs::create_directories(work / "none");
  tarvo::platform::libraryDefaultDirSet((work / "none").c_str());

  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
    std::fprintf(stderr, "%s could not be loaded\n", path.c_str());
    return 1;
  }
  if (bank->sm24Offset != 0) {
    std::fprintf(stderr, "%s holds 24-bit data; the reference copies 16-bit points only\n",
                 path.c_str());
    return 1;
  }
  std::vector<SFSmpl *> samples;
  std::vector<Sample> bytes;
  std::uint64_t points = 0;
  SFSmpl *shortest = nullptr;
  SFSmpl *longest = nullptr;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & tarvo::kSampleRom) != 0 || s->shdr.end <= s->shdr.start) continue;
    samples.push_back(s);
    const std::uint32_t n = s->shdr.end - s->shdr.start;
    bytes.push_back({bank->smplOffset + std::uint64_t{s->shdr.start} * 2, std::uint64_t{n} * 2});
    points += n;
    if (shortest == nullptr || n < shortest->shdr.end - shortest->shdr.start) shortest = s;
    if (longest == nullptr || n > longest->shdr.end - longest->shdr.start) longest = s;
  }
  if (samples.empty()) {
    std::fprintf(stderr, "%s holds no RAM samples\n", path.c_str());
    return 1;
  }
  // A device with room for every sample.
  const fs::path config = work / "device.conf";
  std::ofstream(config) << "device\nmemory " << points + 1024 << "\n";
  ::setenv("TARVO_Q5530_CONFIG", config.c_str(), 1);
  ::setenv("TARVO_KORVA_CONFIG", config.c_str(), 1);
  ::unsetenv("TARVO_MANAGER_LOG");

  std::printf("%s: %zu samples, %.1f MiB of 16-bit points, %d rounds\n",
              fs::path(path).filename().c_str(), samples.size(), points * 2 / 1048576.0, kRounds);
  const Binding bindings[] = {{"dispatch", "q5530man.so"}, {"KORVA", "KORVA32.so"}};
  std::vector<double> plain;
  std::vector<double> times[2];
  (void)plainCopyMs(path, bytes);  // the file into the page cache for both
  for (int b = 0; b < 2; ++b) {
    bind(work, bindings[b]);
    (void)transferMs(bank, samples);
    for (int r = 0; r < kRounds; ++r) {
      plain.push_back(plainCopyMs(path, bytes));
      times[b].push_back(transferMs(bank, samples));
    }
    if (b == 1) {
      const std::size_t shortPeak = peakOfOne(bank, shortest);
      const std::size_t longPeak = peakOfOne(bank, longest);
      std::printf(
          "engine heap at its peak during one transfer (KORVA): %u points +%zu bytes, "
          "%u points +%zu bytes: %s\n",
          shortest->shdr.end - shortest->shdr.start, shortPeak,
          longest->shdr.end - longest->shdr.start, longPeak,
          longPeak == shortPeak ? "the same" : "GROWS with the sample");
    }
    if (sfDrvEnd(bank) != SF_OK) return 1;
  }
  const double reference = median(plain);
  std::printf("plain copy, 1 MiB buffer        %8.1f ms\n", reference);
  for (int b = 0; b < 2; ++b) {
    const double t = median(times[b]);
    std::printf("transfer, %-8s manager      %8.1f ms   ratio %.2f (goal at most 1.5)%s\n",
                bindings[b].name, t, t / reference, t / reference <= 1.5 ? "" : "  MISSED");
  }
  (void)sfRelease(bank);
  tarvo::device::deviceStateReset();
  fs::remove_all(work);
  return 0;
}
