// Loading banks: load time against the amount of sample data (10 MB and 1 GB banks with the same
// headers), loading and walking FluidR3_GM against FluidSynth's own loader, and the peak memory
// of that load. A plain program that prints medians and ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sf2_builder.h"
#include "tarvo.h"
#include "test_support.h"

#ifdef TARVO_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

using namespace tarvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Median of `runs` calls of op, which returns the milliseconds it measured; one call first to
// warm the page cache and the allocator.
double medianOf(int runs, const std::function<double()> &op) {
  std::vector<double> times;
  op();
  for (int i = 0; i < runs; ++i) times.push_back(op());
  return median(times);
}

double medianMs(int runs, const std::function<void()> &op) {
  return medianOf(runs, [&] {
    const auto start = Clock::now();
    op();
    return msSince(start);
  });
}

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

struct WalkCounts {
  int records = 0;
};

// Every record through the exported queries.
void walkAll(SFBankHandle bank, WalkCounts *counts) {
  char name[20];
  std::uint16_t n16;
  std::uint32_t n32;
  SFSmplHandle s = nullptr;
  for (SFErr e = sfSmplGetFirst(bank, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    (void)sfGetSmplBitSize(s, &n32);
    ++counts->records;
  }
  auto zoneRecords = [&](SFZone *z, bool layer) {
    SFGenRec g;
    SFModRec m;
    if (layer) {
      for (SFErr e = sfLayerGetFirstGen(z, &g); e == SF_OK; e = sfLayerGetNextGen(z, &g)) {
        ++counts->records;
      }
      for (SFErr e = sfLayerGetFirstMod(z, &m); e == SF_OK; e = sfLayerGetNextMod(z, &m)) {
        ++counts->records;
      }
    } else {
      for (SFErr e = sfSplitGetFirstGen(z, &g); e == SF_OK; e = sfSplitGetNextGen(z, &g)) {
        ++counts->records;
      }
      for (SFErr e = sfSplitGetFirstMod(z, &m); e == SF_OK; e = sfSplitGetNextMod(z, &m)) {
        ++counts->records;
      }
    }
  };
  SFInstrHandle in = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &in); e == SF_OK; e = sfInstrGetNext(in, &in)) {
    (void)sfInstrGetName(in, name);
    SFSplitHandle z = nullptr;
    for (SFErr ze = sfSplitGetFirst(in, &z); ze == SF_OK; ze = sfSplitGetNext(z, &z)) {
      SFSmplHandle target;
      (void)sfSplitGetSample(z, &target);
      zoneRecords(z, false);
      ++counts->records;
    }
    ++counts->records;
  }
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(bank, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
    (void)sfPresetGetName(p, name);
    (void)sfPresetGetBankID(p, &n16);
    SFLayerHandle z = nullptr;
    for (SFErr ze = sfLayerGetFirst(p, &z); ze == SF_OK; ze = sfLayerGetNext(z, &z)) {
      SFInstrHandle target;
      (void)sfLayerGetInstrument(z, &target);
      zoneRecords(z, true);
      ++counts->records;
    }
    ++counts->records;
  }
}

// Opens, loads and walks the bank, then releases it; *loadMs gets the time up to the release.
void loadAndWalk(const std::string &path, WalkCounts *counts, double *loadMs = nullptr) {
  const auto start = Clock::now();
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK) std::abort();
  if (sfLoadFile(bank) != SF_OK) std::abort();
  if (counts != nullptr) walkAll(bank, counts);
  if (loadMs != nullptr) *loadMs = msSince(start);
  sfRelease(bank);
}

// Peak resident memory that loading and walking the bank adds, measured in a fresh child.
long loadPeakKiB(const std::string &path, long *baseKiB) {
  int pipefd[2];
  if (pipe(pipefd) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    WalkCounts counts;
    loadAndWalk(path, &counts);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    long out[2] = {before.ru_maxrss, after.ru_maxrss};
    if (write(pipefd[1], out, sizeof out) != sizeof out) _exit(1);
    _exit(0);
  }
  long in[2] = {0, 0};
  if (read(pipefd[0], in, sizeof in) != sizeof in) std::abort();
  waitpid(child, nullptr, 0);
  close(pipefd[0]);
  close(pipefd[1]);
  *baseKiB = in[0];
  return in[1] - in[0];
}

#ifdef TARVO_HAVE_FLUIDSYNTH
void quiet(int, const char *, void *) {}

// Median times of fluid_synth_sfload alone and with the fluid_synth_sfunload that follows it.
void fluidsynthLoadMs(const std::string &path, int runs, double *loadMs, double *withUnloadMs) {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, quiet, nullptr);
  }
  fluid_settings_t *settings = new_fluid_settings();
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  fluid_synth_t *synth = new_fluid_synth(settings);
  *loadMs = medianOf(runs, [&] {
    const auto start = Clock::now();
    const int id = fluid_synth_sfload(synth, path.c_str(), 0);
    const double ms = msSince(start);
    if (id == FLUID_FAILED) std::abort();
    fluid_synth_sfunload(synth, id, 0);
    return ms;
  });
  *withUnloadMs = medianMs(runs, [&] {
    const int id = fluid_synth_sfload(synth, path.c_str(), 0);
    if (id == FLUID_FAILED) std::abort();
    fluid_synth_sfunload(synth, id, 0);
  });
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
}
#endif

}  // namespace

int main() {
  const int runs = 15;
  // Peak memory first, in a child forked before this process has loaded anything.
  long peak = -1, base = 0;
  if (std::filesystem::exists(kFluidR3)) peak = loadPeakKiB(kFluidR3, &base);

  // 1. Load time does not grow with the sample data.
  {
    test::TempDir dir;
    const std::string small = dir.file("10MB.sf2");
    const std::string big = dir.file("1GB.sf2");
    writeBank(small, 10ull << 20);
    writeBank(big, 1ull << 30);
    // Interleaved, so that a burst of other load on the machine hits both alike.
    std::vector<double> smallTimes, bigTimes;
    for (int i = 0; i < 4 * runs; ++i) {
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

  if (!std::filesystem::exists(kFluidR3)) {
    std::printf("%s is not installed: FluidSynth comparison skipped\n", kFluidR3);
    return 0;
  }
  // 2. FluidR3_GM: load and walk every record, against FluidSynth's loader.
  {
    WalkCounts counts;
    loadAndWalk(kFluidR3, &counts);
    const std::uint64_t reads = platform::fileOpCalls(platform::FileOp::Read);
    const std::uint64_t seeks = platform::fileOpCalls(platform::FileOp::Seek);
    loadAndWalk(kFluidR3, nullptr);
    std::printf(
        "FluidR3_GM: one load makes %llu reads and %llu seeks; the walk visits %d records\n",
        static_cast<unsigned long long>(platform::fileOpCalls(platform::FileOp::Read) - reads),
        static_cast<unsigned long long>(platform::fileOpCalls(platform::FileOp::Seek) - seeks),
        counts.records);
    const double tarvoMs = medianOf(runs, [&] {
      WalkCounts c;
      double ms = 0;
      loadAndWalk(kFluidR3, &c, &ms);
      return ms;
    });
    const double tarvoReleaseMs = medianMs(runs, [&] {
      WalkCounts c;
      loadAndWalk(kFluidR3, &c);
    });
#ifdef TARVO_HAVE_FLUIDSYNTH
    double fluidMs = 0, fluidUnloadMs = 0;
    fluidsynthLoadMs(kFluidR3, runs, &fluidMs, &fluidUnloadMs);
    std::printf(
        "FluidR3_GM load: Tarvo sfOpen + sfLoadFile + walk of every record %.3f ms, "
        "FluidSynth sfload (dynamic sample loading) %.3f ms: FluidSynth / Tarvo %.1fx "
        "(target >= 10x)\n",
        tarvoMs, fluidMs, fluidMs / tarvoMs);
    std::printf(
        "FluidR3_GM with the release: Tarvo + sfRelease %.3f ms, FluidSynth + sfunload "
        "%.3f ms: %.1fx\n",
        tarvoReleaseMs, fluidUnloadMs, fluidUnloadMs / tarvoReleaseMs);
#else
    std::printf(
        "FluidR3_GM: Tarvo load + walk %.3f ms, with the release %.3f ms (built without "
        "FluidSynth)\n",
        tarvoMs, tarvoReleaseMs);
#endif
  }
  // 3. Peak memory of the load.
  {
    std::printf(
        "FluidR3_GM: peak resident memory added by load + walk %.2f MiB (process before: "
        "%.2f MiB; limit 32 MiB: %s)\n",
        peak / 1024.0, base / 1024.0, peak < 32 * 1024 ? "below" : "ABOVE");
  }
  return 0;
}
