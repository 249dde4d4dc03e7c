// Repeated imports into one bank: n and 4n imports of one preset (each brings its instrument and
// samples again, under the next free copy numbers), and n and 4n imports of distinct presets of
// one source bank. Every call is timed; each row prints the mean time per call of the first and
// the last tenth of the run and their ratio, which stays near 1 (within 1.5) when the time per
// import does not grow with what the bank already holds.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench_common.h"
#include "sf2_builder.h"
#include "tarvo.h"

namespace {

constexpr int kSmall = 500;
constexpr int kLarge = 4 * kSmall;

void check(SFErr err, const char *what) {
  if (err != SF_OK) {
    std::fprintf(stderr, "%s failed: %u\n", what, static_cast<unsigned>(err));
    std::exit(1);
  }
}

std::vector<char> name20(const std::string &text) {
  std::vector<char> name(20, '\0');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 20), name.begin());
  return name;
}

// A source bank of `presets` presets, each on its own instrument of two short samples.
std::string writeSource(const std::filesystem::path &dir, int presets) {
  tarvo::test::Sf2Builder b;
  for (int i = 0; i < presets; ++i) {
    const std::string n = std::to_string(i);
    const int a = b.sample("A" + n, std::vector<std::int16_t>(64, static_cast<std::int16_t>(i)));
    const int c = b.sample("B" + n, std::vector<std::int16_t>(64, static_cast<std::int16_t>(-i)));
    const int instr =
        b.instrument("I" + n).zone().keyRange(0, 63).sampleId(a).zone().keyRange(64, 127).sampleId(
            c);
    b.preset("P" + n, static_cast<std::uint16_t>(i / 128), static_cast<std::uint16_t>(i % 128))
        .zone()
        .instrumentId(instr);
  }
  const std::string path = (dir / ("source" + std::to_string(presets) + ".sf2")).string();
  b.write(path);
  return path;
}

// The time of every call of `count` imports into a new bank, in milliseconds. `distinct`: the
// i-th call imports the source's i-th preset; otherwise always its first.
std::vector<double> importRun(SFBankHandle src, int count, bool distinct) {
  std::vector<SFPresetHandle> presets;
  SFPresetHandle p = nullptr;
  for (SFErr err = sfPresetGetFirst(src, &p); err == SF_OK; err = sfPresetGetNext(p, &p)) {
    presets.push_back(p);
  }
  SFBankHandle dst = nullptr;
  check(sfNew(&dst), "sfNew");
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    SFPresetHandle from = presets[distinct ? static_cast<std::size_t>(i) : 0];
    SFPresetHandle out = nullptr;
    const auto start = bench::Clock::now();
    check(sfImportPreset(src, from, dst, static_cast<std::uint16_t>(i / 128),
                         static_cast<std::uint16_t>(i % 128),
                         name20("N" + std::to_string(i)).data(), &out),
          "sfImportPreset");
    ms.push_back(bench::msSince(start));
  }
  check(sfRelease(dst), "sfRelease");  // removes the sample data files
  return ms;
}

double tenthMean(const std::vector<double> &ms, bool last) {
  const std::size_t tenth = std::max<std::size_t>(1, ms.size() / 10);
  const auto from = last ? ms.end() - static_cast<std::ptrdiff_t>(tenth) : ms.begin();
  return std::accumulate(from, from + static_cast<std::ptrdiff_t>(tenth), 0.0) /
         static_cast<double>(tenth);
}

// Medians over interleaved rounds of the first and last tenth of each run.
void row(const char *work, SFBankHandle src, bool distinct) {
  for (int count : {kSmall, kLarge}) {
    std::vector<double> first, last;
    for (int round = 0; round < 3; ++round) {
      const std::vector<double> ms = importRun(src, count, distinct);
      first.push_back(tenthMean(ms, false));
      last.push_back(tenthMean(ms, true));
    }
    const double a = bench::median(first) * 1000;
    const double b = bench::median(last) * 1000;
    std::printf("%-34s %5d imports: first tenth %8.1f us/call, last tenth %8.1f us/call, %5.2fx\n",
                work, count, a, b, b / a);
  }
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvo-import-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "tmp");
  setenv("TMP", (dir / "tmp").c_str(), 1);
  const std::string sourcePath = writeSource(dir, kLarge);
  SFBankHandle src = nullptr;
  check(sfOpen(sourcePath.c_str(), &src), "sfOpen");
  check(sfLoadFile(src), "sfLoadFile");
  row("one preset, imported again", src, false);
  row("distinct presets of one bank", src, true);
  check(sfRelease(src), "sfRelease");
  std::filesystem::remove_all(dir);
  return 0;
}
