// Edits at scale: appending splits to one instrument, creating instruments and presets (a batch
// on a list of n, and every call of a run from empty), deleting presets, instruments and samples
// from the tail end, bringing samples into one bank (WAV files, samples and stereo pairs of
// another bank: every call of a run from empty), importing instruments and presets of another
// bank, renaming samples, and presets and instruments of a bank read from a file, and the
// preset sample walk of many layers on one big instrument.
// Each row runs at two list sizes side by side and prints the time per call (per zone walked for
// the sample walk) and the ratio of the larger size to the smaller: about 1 when the time per
// call does not grow with the list. The edit rows time a batch of kBatch calls made on a list
// that already holds n records, so that the allocator's page faults weigh alike at both sizes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarvo.h"
#include "wav_builder.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBatch = 1000;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<char> name20(const std::string &text) {
  std::vector<char> name(20, '\0');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 20), name.begin());
  return name;
}

// `prefix` followed by the number, as a 20-byte name.
std::vector<char> numbered(const char *prefix, int i) {
  std::vector<char> name(20, '\0');
  (void)std::snprintf(name.data(), name.size(), "%s%d", prefix, i);
  return name;
}

void check(SFErr err, const char *what) {
  if (err != SF_OK) {
    std::fprintf(stderr, "%s failed: %u\n", what, static_cast<unsigned>(err));
    std::exit(1);
  }
}

// A fresh bank with one ROM sample; `op` gets it and the size, and returns the milliseconds it
// measured.
using Op = std::function<double(SFBankHandle, SFSmplHandle, int)>;

double runOnce(const Op &op, int n) {
  SFBankHandle bank = nullptr;
  check(sfNew(&bank), "sfNew");
  SFSmplHandle sample = nullptr;
  check(sfSmplNewROM(bank, name20("S").data(), 0, 2, 8, 10, &sample), "sfSmplNewROM");
  const double ms = op(bank, sample, n);
  check(sfRelease(bank), "sfRelease");
  return ms;
}

// Medians of interleaved runs at both sizes, per unit of work (`units` of them at size n).
void row(const char *work, const char *unit, int small, int large,
         const std::function<double(int)> &units, const Op &op) {
  std::vector<double> a;
  std::vector<double> b;
  (void)runOnce(op, small);
  for (int r = 0; r < 5; ++r) {
    a.push_back(runOnce(op, small) / units(small));
    b.push_back(runOnce(op, large) / units(large));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const double perA = a[a.size() / 2] * 1e6;
  const double perB = b[b.size() / 2] * 1e6;
  std::printf("%-48s n=%-6d %9.1f ns/%s   n=%-6d %9.1f ns/%s   ratio %.2f\n", work, small, perA,
              unit, large, perB, unit, perB / perA);
}

double addSplits(SFBankHandle bank, SFSmplHandle sample, int n) {
  SFInstrHandle instr = nullptr;
  check(sfInstrNew(bank, name20("I").data(), nullptr, &instr), "sfInstrNew");
  auto start = Clock::now();
  for (int i = 0; i < n + kBatch; ++i) {
    if (i == n) start = Clock::now();
    SFSplitHandle split = nullptr;
    check(sfSplitNew(instr, sample, &split), "sfSplitNew");
  }
  return msSince(start);
}

double createInstrs(SFBankHandle bank, SFSmplHandle, int n) {
  auto start = Clock::now();
  for (int i = 0; i < n + kBatch; ++i) {
    if (i == n) start = Clock::now();
    SFInstrHandle instr = nullptr;
    check(sfInstrNew(bank, numbered("I", i).data(), nullptr, &instr), "sfInstrNew");
  }
  return msSince(start);
}

// Every call of making n instruments in an empty bank, timed together: the per-call time of the
// whole run, in which the name index's growth is spread over all calls as it is in use.
double createInstrsFromEmpty(SFBankHandle bank, SFSmplHandle, int n) {
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    SFInstrHandle instr = nullptr;
    check(sfInstrNew(bank, numbered("I", i).data(), nullptr, &instr), "sfInstrNew");
  }
  return msSince(start);
}

void makePresets(SFBankHandle bank, int from, int to, std::vector<SFPresetHandle> *made) {
  for (int i = from; i < to; ++i) {
    SFPresetHandle preset = nullptr;
    check(sfPresetNew(bank, numbered("P", i).data(), static_cast<uint16_t>(i / 128 % 129),
                      static_cast<uint16_t>(i % 128), nullptr, &preset),
          "sfPresetNew");
    if (made != nullptr) made->push_back(preset);
  }
}

double createPresets(SFBankHandle bank, SFSmplHandle, int n) {
  makePresets(bank, 0, n, nullptr);
  const auto start = Clock::now();
  makePresets(bank, n, n + kBatch, nullptr);
  return msSince(start);
}

double createPresetsFromEmpty(SFBankHandle bank, SFSmplHandle, int n) {
  const auto start = Clock::now();
  makePresets(bank, 0, n, nullptr);
  return msSince(start);
}

double deletePresetsFromTail(SFBankHandle bank, SFSmplHandle, int n) {
  std::vector<SFPresetHandle> presets;
  makePresets(bank, 0, n + kBatch, &presets);
  // New presets go to the head: the first made is the tail.
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) check(sfPresetDelete(bank, presets[i]), "sfPresetDelete");
  return msSince(start);
}

double deleteInstrsFromTail(SFBankHandle bank, SFSmplHandle, int n) {
  std::vector<SFInstrHandle> instrs;
  for (int i = 0; i < n + kBatch; ++i) {
    SFInstrHandle instr = nullptr;
    check(sfInstrNew(bank, numbered("I", i).data(), nullptr, &instr), "sfInstrNew");
    instrs.push_back(instr);
  }
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) {
    check(sfInstrDelete(bank, instrs[static_cast<std::size_t>(i)]), "sfInstrDelete");
  }
  return msSince(start);
}

// New ROM samples go to the head too: the first made is the last but the bank's own one.
double deleteSamplesFromTail(SFBankHandle bank, SFSmplHandle, int n) {
  std::vector<SFSmplHandle> samples;
  for (int i = 0; i < n + kBatch; ++i) {
    SFSmplHandle s = nullptr;
    const auto at = static_cast<uint32_t>(1000 + 100 * i);
    check(sfSmplNewROM(bank, numbered("R", i).data(), at, at + 10, at + 40, at + 50, &s),
          "sfSmplNewROM");
    samples.push_back(s);
  }
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) {
    check(sfSmplDelete(bank, samples[static_cast<std::size_t>(i)]), "sfSmplDelete");
  }
  return msSince(start);
}

// A short 16-bit WAV file (mono or stereo) in the benchmark's own directory; the sample data
// files of the imports go there too (TMP).
struct WavFiles {
  std::filesystem::path dir;
  std::string mono;
  std::string stereo;
  WavFiles() {
    dir =
        std::filesystem::temp_directory_path() / ("tarvo_edit_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("TMP", dir.c_str(), 1);
    std::vector<std::int32_t> points;
    for (int i = 0; i < 64; ++i) points.push_back((i * 997) % 2000 - 1000);
    mono = (dir / "mono.wav").string();
    stereo = (dir / "stereo.wav").string();
    tarvo::test::WavBuilder()
        .format(1, 1, 44100, 16)
        .data(tarvo::test::pcmBytes(points, 2))
        .write(mono);
    tarvo::test::WavBuilder()
        .format(1, 2, 44100, 16)
        .data(tarvo::test::pcmBytes(points, 2))
        .write(stereo);
  }
  ~WavFiles() { std::filesystem::remove_all(dir); }
};

const WavFiles &wavFiles() {
  static const WavFiles files;
  return files;
}

// Every call of importing n WAV files (mono, or n/2 stereo ones), each under a new name, into a
// bank: a mono sample looks for a free copy number among the bank's sample names, a pair for a
// free stereo base name.
double importWavs(SFBankHandle bank, int n, bool stereo) {
  const std::string &path = stereo ? wavFiles().stereo : wavFiles().mono;
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    SFSmplHandle s = nullptr;
    check(sfImportSmplWave(path.c_str(), bank, numbered("W", i).data(), &s), "sfImportSmplWave");
  }
  return msSince(start);
}

double importMonoWavs(SFBankHandle bank, SFSmplHandle, int n) { return importWavs(bank, n, false); }
double importStereoWavs(SFBankHandle bank, SFSmplHandle, int n) {
  return importWavs(bank, n / 2, true);
}

// Every call of importing n times the one sample of another bank under new names: each call
// checks its name among the bank's samples.
double importSamples(SFBankHandle bank, SFSmplHandle, int n) {
  SFBankHandle src = nullptr;
  check(sfNew(&src), "sfNew");
  SFSmplHandle from = nullptr;
  check(sfImportSmplWave(wavFiles().mono.c_str(), src, name20("Src").data(), &from),
        "sfImportSmplWave");
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    SFSmplHandle s = nullptr;
    check(sfImportSmplSF2(src, from, bank, numbered("B", i).data(), &s), "sfImportSmplSF2");
  }
  const double ms = msSince(start);
  check(sfRelease(src), "sfRelease");
  return ms;
}

// kBatch renames (sfSmplSetData item 1) in a bank of n ROM samples, each checked against every
// sample's name.
double renameSamples(SFBankHandle bank, SFSmplHandle, int n) {
  std::vector<SFSmplHandle> samples;
  for (int i = 0; i < n; ++i) {
    SFSmplHandle s = nullptr;
    const auto at = static_cast<uint32_t>(1000 + 100 * i);
    check(sfSmplNewROM(bank, numbered("R", i).data(), at, at + 10, at + 40, at + 50, &s),
          "sfSmplNewROM");
    samples.push_back(s);
  }
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) {
    check(
        sfSmplSetData(bank, samples[static_cast<std::size_t>(i)], 1, numbered("Renamed", i).data()),
        "sfSmplSetData");
  }
  return msSince(start);
}

// Every call of importing n times the one instrument (or preset) of another bank under new
// names (and numbers) into an empty bank: each call checks its name (and numbers) among the
// bank's instruments (presets). The source records have no zones, so that no sample or
// instrument comes along and the naming rule of their copies stays out of the figures.
double importInstrs(SFBankHandle bank, SFSmplHandle, int n) {
  SFBankHandle src = nullptr;
  check(sfNew(&src), "sfNew");
  SFInstrHandle from = nullptr;
  check(sfInstrNew(src, name20("Src").data(), nullptr, &from), "sfInstrNew");
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    SFInstrHandle instr = nullptr;
    check(sfImportInstr(src, from, bank, numbered("I", i).data(), &instr), "sfImportInstr");
  }
  const double ms = msSince(start);
  check(sfRelease(src), "sfRelease");
  return ms;
}

double importPresets(SFBankHandle bank, SFSmplHandle, int n) {
  SFBankHandle src = nullptr;
  check(sfNew(&src), "sfNew");
  SFPresetHandle from = nullptr;
  check(sfPresetNew(src, name20("Src").data(), 0, 0, nullptr, &from), "sfPresetNew");
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    SFPresetHandle preset = nullptr;
    check(sfImportPreset(src, from, bank, static_cast<uint16_t>(i / 128 % 129),
                         static_cast<uint16_t>(i % 128), numbered("P", i).data(), &preset),
          "sfImportPreset");
  }
  const double ms = msSince(start);
  check(sfRelease(src), "sfRelease");
  return ms;
}

// A bank file of n presets and n instruments (no zones), written once per size in the
// benchmark's directory: a bank read from a file starts without name tables.
const std::string &namedBankFile(int n) {
  static std::vector<std::pair<int, std::string>> made;
  for (const auto &[size, path] : made) {
    if (size == n) return path;
  }
  SFBankHandle bank = nullptr;
  check(sfNew(&bank), "sfNew");
  for (int i = 0; i < n; ++i) {
    SFInstrHandle instr = nullptr;
    check(sfInstrNew(bank, numbered("I", i).data(), nullptr, &instr), "sfInstrNew");
  }
  makePresets(bank, 0, n, nullptr);
  const std::string path = (wavFiles().dir / ("names_" + std::to_string(n) + ".sf2")).string();
  check(sfSave(bank, path.c_str()), "sfSave");
  check(sfRelease(bank), "sfRelease");
  made.emplace_back(n, path);
  return made.back().second;
}

// kBatch renames of the presets (or instruments) of a bank of n of each read from a file, each
// checked against every preset's (instrument's) display name.
template <class Handle, class First, class Next, class Rename>
double renameLoaded(int n, First first, Next next, Rename rename) {
  SFBankHandle bank = nullptr;
  check(sfOpen(namedBankFile(n).c_str(), &bank), "sfOpen");
  check(sfLoadFile(bank), "sfLoadFile");
  std::vector<Handle> records;
  Handle h = nullptr;
  for (SFErr err = first(bank, &h); err == SF_OK; err = next(h, &h)) records.push_back(h);
  const auto start = Clock::now();
  for (int i = 0; i < kBatch; ++i) {
    check(rename(bank, records[static_cast<std::size_t>(i)], numbered("Renamed", i).data()),
          "rename");
  }
  const double ms = msSince(start);
  check(sfRelease(bank), "sfRelease");
  return ms;
}

double renamePresets(SFBankHandle, SFSmplHandle, int n) {
  return renameLoaded<SFPresetHandle>(n, sfPresetGetFirst, sfPresetGetNext, sfPresetSetName);
}

double renameInstrs(SFBankHandle, SFSmplHandle, int n) {
  return renameLoaded<SFInstrHandle>(n, sfInstrGetFirst, sfInstrGetNext, sfInstrSetName);
}

// n layers on one instrument of n splits, each split its own sample; the walk visits n * n zones.
// Timed once over the whole walk.
double presetSampleWalk(SFBankHandle bank, SFSmplHandle, int n) {
  SFInstrHandle instr = nullptr;
  check(sfInstrNew(bank, name20("I").data(), nullptr, &instr), "sfInstrNew");
  for (int i = 0; i < n; ++i) {
    SFSmplHandle s = nullptr;
    const auto at = static_cast<uint32_t>(1000 + 100 * i);
    check(sfSmplNewROM(bank, numbered("S", i).data(), at, at + 10, at + 40, at + 50, &s),
          "sfSmplNewROM");
    SFSplitHandle split = nullptr;
    check(sfSplitNew(instr, s, &split), "sfSplitNew");
  }
  SFPresetHandle preset = nullptr;
  check(sfPresetNew(bank, name20("P").data(), 0, 0, instr, &preset), "sfPresetNew");
  for (int i = 1; i < n; ++i) {
    SFLayerHandle layer = nullptr;
    check(sfLayerNew(preset, instr, &layer), "sfLayerNew");
  }
  const auto start = Clock::now();
  int found = 0;
  SFSmplHandle s = nullptr;
  for (SFErr err = sfPresetGetSmplFirst(bank, preset, &s); err == SF_OK;
       err = sfPresetGetSmplNext(bank, preset, &s)) {
    ++found;
  }
  const double ms = msSince(start);
  if (found != n) {
    std::fprintf(stderr, "preset sample walk found %d samples of %d\n", found, n);
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main() {
  const auto batch = [](int) { return double{kBatch}; };
  std::printf("time per call on a list of n records, medians of 5 interleaved runs\n");
  row("add splits to one instrument", "call", 5000, 20000, batch, addSplits);
  row("create instruments (name-in-use check)", "call", 4000, 16000, batch, createInstrs);
  row("create presets (name and number checks)", "call", 3750, 15000, batch, createPresets);
  // The same creates, every call of the run timed: a batch above may hold the one call that
  // doubles the bank's name index (at 4096 and 16384 records), whose cost is spread here.
  const auto all = [](int n) { return double(n); };
  row("create n instruments in an empty bank", "call", 4000, 16000, all, createInstrsFromEmpty);
  row("create n presets in an empty bank", "call", 3750, 15000, all, createPresetsFromEmpty);
  row("delete presets from the tail end", "call", 3750, 15000, batch, deletePresetsFromTail);
  row("delete instruments from the tail end", "call", 3750, 15000, batch, deleteInstrsFromTail);
  row("delete samples from the tail end", "call", 3750, 15000, batch, deleteSamplesFromTail);
  // Imports make a sample data file each: the file system's cost is in every call alike.
  row("import n mono WAV files into an empty bank", "call", 1000, 4000, all, importMonoWavs);
  const auto pairs = [](int n) { return double(n / 2); };
  row("import n/2 stereo WAV files into an empty bank", "call", 1000, 4000, pairs,
      importStereoWavs);
  row("import n samples of another bank", "call", 1000, 4000, all, importSamples);
  row("rename samples (name-in-use check)", "call", 4000, 16000, batch, renameSamples);
  row("import n instruments of another bank", "call", 4000, 16000, all, importInstrs);
  row("import n presets of another bank", "call", 3750, 15000, all, importPresets);
  row("rename presets of a bank read from a file", "call", 3750, 15000, batch, renamePresets);
  row("rename instruments of a bank read from a file", "call", 3750, 15000, batch, renameInstrs);
  // The walk visits n layers of n splits: per zone walked, a ratio near 1 is linear in the
  // zones walked and near 4 is quadratic (the bound); 16 would be n^4.
  std::printf("preset sample walk, n layers on one n-split instrument (n*n zones walked)\n");
  row(
      "preset sample walk", "zone", 200, 400, [](int n) { return double(n) * n; },
      presetSampleWalk);
  return 0;
}
