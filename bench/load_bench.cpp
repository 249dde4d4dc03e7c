// Loading banks, the load rows of the speed table, each against its reference measured in the
// same run (interleaved rounds, medians):
// - load time against the amount of sample data (10 MB and 1 GB banks with the same headers);
// - FluidR3_GM opened, loaded, walked record by record and released in a new process per round
//   (probe_load, as a host opens a bank), against FluidSynth's headers-only load in a new
//   process (probe_fluid): at least 10x faster;
// - the same repeated in this process (warm), against reading the INFO and pdta bytes alone:
//   within 20x of that floor;
// - the peak memory a load adds (the probe's maxrss loading the bank, less its maxrss loading
//   nothing).
//
//   bash scripts/bench.sh load        (or build-bench/bench/bench_load other.sf2)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bank_walk.h"
#include "bench_common.h"
#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

using namespace tarvo;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int runs = 31;

std::string label(char kind, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", kind, n);
  return text;
}

// The same headers for both sizes: 128 presets of 4 layers, 256 instruments of 8 splits, 1024
// samples; the rest of the smpl data is a hole in a sparse file.
void writeBank(const std::string &path, std::uint64_t smplBytes) {
  test::Sf2Builder b;
  b.name("Load bench");
  for (int s = 0; s < 1024; ++s) {
    b.sample(label('S', s), std::vector<std::int16_t>(16, 1)).loop(2, 14);
  }
  for (int i = 0; i < 256; ++i) {
    auto inst = b.instrument(label('I', i));
    inst.globalZone().gen(34, -1000).gen(36, 2000);
    for (int z = 0; z < 7; ++z) {
      inst.zone()
          .keyRange(z * 16, z * 16 + 15)
          .gen(8, 4000)
          .gen(17, 300)
          .mod({2, 48, 960, 0, 0})
          .sampleId((i * 4 + z) % 1024);
    }
  }
  for (int p = 0; p < 128; ++p) {
    auto preset = b.preset(label('P', p), p / 128, p % 128);
    for (int z = 0; z < 4; ++z) preset.zone().gen(51, z).instrumentId((p * 2 + z) % 256);
  }
  b.extraSampleBytes(smplBytes - b.smplBytes());
  b.write(path);
}

// Opens, loads and walks the bank, then releases it; *loadMs gets the time up to the release.
void loadAndWalk(const std::string &path, bench::WalkCounts *counts, double *loadMs = nullptr) {
  const auto start = Clock::now();
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK) std::abort();
  if (sfLoadFile(bank) != SF_OK) std::abort();
  if (counts != nullptr) bench::walkAll(bank, counts);
  if (loadMs != nullptr) *loadMs = msSince(start);
  sfRelease(bank);
}

// Where the INFO and pdta lists lie in the file (header included), found by a plain walk of the
// top-level chunks.
struct ListSpan {
  std::uint64_t offset = 0;
  std::uint32_t bytes = 0;
};

void findLists(const std::string &path, ListSpan *info, ListSpan *pdta) {
  const std::vector<unsigned char> head = test::readFile(path);  // once, outside any timing
  std::size_t at = 12;
  while (at + 12 <= head.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, &head[at + 4], 4);
    if (std::memcmp(&head[at], "LIST", 4) == 0) {
      if (std::memcmp(&head[at + 8], "INFO", 4) == 0) *info = {at, size + 8};
      if (std::memcmp(&head[at + 8], "pdta", 4) == 0) *pdta = {at, size + 8};
    }
    at += 8 + size + (size & 1u);
  }
  if (info->bytes == 0 || pdta->bytes == 0) std::abort();
}

// The floor of a load: open the file, read the INFO and the pdta bytes, close it.
double readListsMs(const std::string &path, const ListSpan &info, const ListSpan &pdta,
                   std::vector<unsigned char> *buffer) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  for (const ListSpan &span : {info, pdta}) {
    buffer->resize(span.bytes);
    if (::pread(fd, buffer->data(), span.bytes, static_cast<off_t>(span.offset)) != span.bytes) {
      std::abort();
    }
  }
  ::close(fd);
  return msSince(start);
}

void bankRows(const char *self, const std::string &bankPath) {
  const char *path = bankPath.c_str();
  std::printf("bank %s\n", path);
  {
    bench::WalkCounts counts;
    const std::uint64_t reads = platform::fileOpCalls(platform::FileOp::Read);
    const std::uint64_t seeks = platform::fileOpCalls(platform::FileOp::Seek);
    loadAndWalk(bankPath, &counts);
    std::printf(
        "one load makes %llu reads and %llu seeks; the walk visits %d records\n",
        static_cast<unsigned long long>(platform::fileOpCalls(platform::FileOp::Read) - reads),
        static_cast<unsigned long long>(platform::fileOpCalls(platform::FileOp::Seek) - seeks),
        counts.records);
  }

  // A new process per round: Tarvo's probe against FluidSynth's, taking turns.
  const std::string probe = bench::probePath(self, "probe_load");
  const std::string fluid = bench::probePath(self, "probe_fluid");
  const bool haveFluid = std::filesystem::exists(fluid);
  {
    std::vector<double> tarvoMs, fluidMs, emptyMs;
    for (int i = 0; i < runs; ++i) {
      tarvoMs.push_back(bench::runChild({probe, bankPath, "1"}).ms);
      if (haveFluid) fluidMs.push_back(bench::runChild({fluid, bankPath, "1"}).ms);
      emptyMs.push_back(bench::runChild({probe, bankPath, "0"}).ms);
    }
    const double t = median(tarvoMs);
    std::printf(
        "fresh process: open + load + walk + release %.2f ms (the same process loading "
        "nothing: %.2f ms)\n",
        t, median(emptyMs));
    if (haveFluid) {
      const double f = median(fluidMs);
      std::printf(
          "fresh process: FluidSynth headers-only load %.2f ms: Tarvo %.1fx faster (goal at "
          "least 10x: %s)\n",
          f, f / t, f / t >= 10 ? "met" : "NOT met");
    } else {
      std::printf("fresh process: FluidSynth not built in: no reference\n");
    }
  }

  // Warm, in this process: against reading the INFO and pdta bytes alone.
  {
    ListSpan info, pdta;
    findLists(bankPath, &info, &pdta);
    std::vector<unsigned char> buffer;
    std::vector<double> loadMs, floorMs;
    loadAndWalk(bankPath, nullptr);
    for (int i = 0; i < 10 * runs; ++i) {
      const auto start = Clock::now();
      bench::WalkCounts c;
      loadAndWalk(bankPath, &c);
      loadMs.push_back(msSince(start));
      floorMs.push_back(readListsMs(bankPath, info, pdta, &buffer));
    }
    const double l = median(loadMs);
    const double f = median(floorMs);
    std::printf(
        "warm: open + load + walk + release %.3f ms; reading the INFO and pdta bytes (%u "
        "bytes) %.4f ms: %.0fx the floor (goal within 20x: %s)\n",
        l, info.bytes + pdta.bytes, f, l / f, l / f <= 20 ? "met" : "NOT met");
  }

  // Peak memory of the load, in fresh processes.
  {
    std::vector<double> loaded, empty;
    for (int i = 0; i < 5; ++i) {
      loaded.push_back(static_cast<double>(bench::runChild({probe, bankPath, "1"}).maxRssKiB));
      empty.push_back(static_cast<double>(bench::runChild({probe, bankPath, "0"}).maxRssKiB));
    }
    std::printf(
        "peak memory: the probe loading the bank %.2f MiB, loading nothing %.2f MiB: the load "
        "adds %.2f MiB\n",
        median(loaded) / 1024, median(empty) / 1024, (median(loaded) - median(empty)) / 1024);
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::string bankPath = argc > 1 ? argv[1] : kFluidR3;

  // The rows that run new processes first, while this process is small (see runChild).
  if (!std::filesystem::exists(bankPath)) {
    std::printf("%s is not there: the bank rows are skipped\n", bankPath.c_str());
  } else {
    bankRows(argv[0], bankPath);
  }

  // Load time does not grow with the sample data.
  {
    test::TempDir dir;
    const std::string small = dir.file("10MB.sf2");
    const std::string big = dir.file("1GB.sf2");
    writeBank(small, 10ull << 20);
    writeBank(big, 1ull << 30);
    // Interleaved, so that a burst of other load on the machine hits both alike.
    std::vector<double> smallTimes, bigTimes;
    for (int i = 0; i < 2 * runs; ++i) {
      double ms = 0;
      loadAndWalk(small, nullptr, &ms);
      smallTimes.push_back(ms);
      loadAndWalk(big, nullptr, &ms);
      bigTimes.push_back(ms);
    }
    const double smallMs = median(smallTimes);
    const double bigMs = median(bigTimes);
    std::printf(
        "load, same headers: 10 MB bank %.3f ms, 1 GB bank %.3f ms, ratio %.3f "
        "(within 10%%: %s)\n",
        smallMs, bigMs, bigMs / smallMs,
        bigMs / smallMs <= 1.10 && smallMs / bigMs <= 1.10 ? "yes" : "no");
  }

  return 0;
}
