// Sample extraction and the stereo copy against a plain file copy of the same bytes. The
// copies assemble 24-bit points from the smpl words and the sm24 low bytes, so they read the same
// amount of data as the plain copy reads and write 1.5 times the words' bytes.
#include "samples/sample_copy.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "model/records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo.h"
#include "test_support.h"

using namespace tarvo;

namespace {

constexpr std::uint32_t kPoints = 4 * 1024 * 1024;  // per channel

struct Setup {
  test::TempDir dir;
  std::string source = dir.file("src.sf2");
  SFBankHandle bank = nullptr;
  SFSmpl *left = nullptr;
  SFSmpl *right = nullptr;

  Setup() {
    // smpl: two channels of words; sm24: their low bytes.
    std::vector<unsigned char> bytes(std::size_t{kPoints} * 2 * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    test::writeFile(source, bytes);
    if (sfNew(&bank) != SF_OK) std::abort();
    bank->srcPath = heapStrDup(source.c_str());
    bank->smplOffset = 0;
    bank->smplSize = kPoints * 2 * 2;
    bank->sm24Offset = kPoints * 2 * 2;
    left = add(0, kSampleLeft);
    right = add(kPoints, kSampleRight);
    left->linked = right;
    right->linked = left;
    if (platform::fileOpenRead(source.c_str(), &bank->srcFile) != 0) std::abort();
  }
  ~Setup() { (void)sfRelease(bank); }

  SFSmpl *add(std::uint32_t start, std::uint16_t type) {
    SFSmpl *s = newRecord<SFSmpl>();
    s->shdr.start = start;
    s->shdr.end = start + kPoints;
    s->shdr.sampleType = type;
    s->bitSize = 24;
    s->devHandle = -1;
    s->next = bank->smpls;
    bank->smpls = s;
    return s;
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

// The baseline: the plain copy every file benchmark is held against (bench_common.h), of the
// same number of bytes; manual time, as the copy starts with its target gone and the cache
// written back.
void BM_PlainCopy(benchmark::State &state) {
  Setup &s = setup();
  const auto bytes = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    state.SetIterationTime(bench::plainCopyMs(s.source, s.dir.file("plain"), bytes) / 1000);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PlainCopy)
    ->Arg(kPoints * 3)
    ->Arg(kPoints * 6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One 24-bit channel (read: 3 bytes per point) as a sample data file.
void BM_Extract24(benchmark::State &state) {
  Setup &s = setup();
  test::ScopedEnv tmp("TMP", s.dir.path().c_str());
  for (auto _ : state) {
    char *path = nullptr;
    if (sfSmplExtract(s.bank, s.left, &path) != SF_OK) std::abort();
    (void)platform::fileRemove(path);
    std::free(path);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints * 3);
}
BENCHMARK(BM_Extract24)->Unit(benchmark::kMillisecond);

// Both 24-bit channels interleaved, both read through the bank's one source handle.
void BM_StereoCopy24(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) {
    platform::FileHandle out;
    if (platform::fileCreate(s.dir.file("stereo").c_str(), &out) != 0) std::abort();
    if (sampleCopyStereo(s.bank, s.left, out) != SF_OK) std::abort();
    (void)platform::fileClose(&out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPoints * 6);
}
BENCHMARK(BM_StereoCopy24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
