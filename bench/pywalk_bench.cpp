// The Python walk against the C walk: every preset and instrument of FluidR3_GM with its zones
// (ranges and target) and each zone's generators, read through the C interface here and
// through the Python binding (bench/python/walk.py, run as a new interpreter over the built
// library), medians of rounds; and one binding call (a preset's bank number) against the same
// call made with plain ctypes. The walk is meant to stay within 30x the C walk, a call within
// 5x a plain ctypes call.
//
//   bash scripts/bench.sh pywalk        (or build-bench/bench/bench_pywalk other.sf2)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "tarvo.h"

using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

constexpr const char *kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int rounds = 15;

// What walk.py reads, in the same order: names and numbers, ranges, targets, generators.
template <class Zone, class Target>
int walkZone(Zone zone, SFErr (*keyRange)(Zone, SFGenRec *), SFErr (*velRange)(Zone, SFGenRec *),
             SFErr (*target)(Zone, Target *), SFErr (*firstGen)(Zone, SFGenRec *),
             SFErr (*nextGen)(Zone, SFGenRec *)) {
  SFGenRec range;
  (void)keyRange(zone, &range);
  (void)velRange(zone, &range);
  Target t = nullptr;
  (void)target(zone, &t);
  int generators = 0;
  SFGenRec g;
  for (SFErr e = firstGen(zone, &g); e == SF_OK; e = nextGen(zone, &g)) ++generators;
  return generators;
}

int walkC(SFBankHandle bank) {
  char name[20];
  std::uint16_t number = 0;
  int generators = 0;
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(bank, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
    (void)sfPresetGetName(p, name);
    (void)sfPresetGetBankID(p, &number);
    (void)sfPresetGetPresetID(p, &number);
    SFLayerHandle z = nullptr;
    for (SFErr ze = sfLayerGetFirst(p, &z); ze == SF_OK; ze = sfLayerGetNext(z, &z)) {
      generators += walkZone<SFLayerHandle, SFInstrHandle>(z, sfLayerGetKeyRange,
                                                           sfLayerGetVelRange, sfLayerGetInstrument,
                                                           sfLayerGetFirstGen, sfLayerGetNextGen);
    }
  }
  SFInstrHandle in = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &in); e == SF_OK; e = sfInstrGetNext(in, &in)) {
    (void)sfInstrGetName(in, name);
    SFSplitHandle z = nullptr;
    for (SFErr ze = sfSplitGetFirst(in, &z); ze == SF_OK; ze = sfSplitGetNext(z, &z)) {
      generators += walkZone<SFSplitHandle, SFSmplHandle>(z, sfSplitGetKeyRange, sfSplitGetVelRange,
                                                          sfSplitGetSample, sfSplitGetFirstGen,
                                                          sfSplitGetNextGen);
    }
  }
  return generators;
}

// The value of "key": NUMBER in the one line of JSON walk.py prints.
double field(const std::string &json, const std::string &key) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) {
    std::fprintf(stderr, "walk.py printed no %s: %s\n", key.c_str(), json.c_str());
    std::exit(1);
  }
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string path = argc > 1 ? argv[1] : kFluidR3;
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK || sfLoadFile(bank) != SF_OK) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  std::vector<double> cMs;
  int generators = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    generators = walkC(bank);
    cMs.push_back(msSince(start));
  }
  (void)sfRelease(bank);

  const std::string command = "TARVO_LIBRARY='" TARVO_LIBRARY_FILE "' PYTHONPATH='" TARVO_SOURCE_DIR
                              "/python' PYTHONDONTWRITEBYTECODE=1 '" TARVO_PYTHON
                              "' '" TARVO_SOURCE_DIR "/bench/python/walk.py' '" +
                              path + "' " + std::to_string(rounds);
  FILE *child = ::popen(command.c_str(), "r");
  std::string json;
  char buffer[512];
  while (child != nullptr && std::fgets(buffer, sizeof buffer, child) != nullptr) json += buffer;
  if (child == nullptr || ::pclose(child) != 0) {
    std::fprintf(stderr, "walk.py failed: %s\n", command.c_str());
    return 1;
  }
  if (static_cast<int>(field(json, "generators")) != generators) {
    std::fprintf(stderr, "the walks differ: %d generators in C, %s\n", generators, json.c_str());
    return 1;
  }
  const double c = median(cMs);
  const double py = field(json, "walk_ms");
  const double binding = field(json, "binding_call_ns");
  const double plain = field(json, "plain_call_ns");
  std::printf("walk of every preset, instrument, zone and generator of %s (%d generators)\n",
              path.c_str(), generators);
  std::printf("  %-34s %10.3f ms\n", "C, through the interface", c);
  std::printf("  %-34s %10.3f ms   %6.1fx C (goal: 30x)\n", "Python, through the binding", py,
              py / c);
  std::printf("one call: a preset's bank number\n");
  std::printf("  %-34s %10.0f ns\n", "plain ctypes", plain);
  std::printf("  %-34s %10.0f ns   %6.1fx plain (goal: 5x)\n", "the binding", binding,
              binding / plain);
  return 0;
}
