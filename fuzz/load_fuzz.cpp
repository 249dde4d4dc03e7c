// libFuzzer target for reading SoundFont 2 files: the input is written to a file, opened, its INFO
// list read and handed out, the bank loaded and every record walked through the exported
// queries and the merged modulator views, then released. Anything the sanitizers see, and any heap block the release leaves
// behind, fails the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "tarvo.h"

namespace {

std::string inputPath() {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/tarvo-fuzz-" + std::to_string(getpid()) +
         ".sf2";
}

void writeInput(const std::string &path, const std::uint8_t *data, std::size_t size) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

void walkZoneRecords(SFZone *zone, bool layer) {
  SFGenRec g;
  SFModRec m;
  if (layer) {
    for (SFErr e = sfLayerGetFirstGen(zone, &g); e == SF_OK; e = sfLayerGetNextGen(zone, &g)) {
    }
    for (SFErr e = sfLayerGetFirstMod(zone, &m); e == SF_OK; e = sfLayerGetNextMod(zone, &m)) {
    }
    (void)sfLayerGetKeyRange(zone, &g);
    (void)sfLayerGetVelRange(zone, &g);
  } else {
    for (SFErr e = sfSplitGetFirstGen(zone, &g); e == SF_OK; e = sfSplitGetNextGen(zone, &g)) {
    }
    for (SFErr e = sfSplitGetFirstMod(zone, &m); e == SF_OK; e = sfSplitGetNextMod(zone, &m)) {
    }
    (void)sfSplitGetKeyRange(zone, &g);
    (void)sfSplitGetVelRange(zone, &g);
  }
}

// The merged views (and for splits the paired view) of each zone alone and of all the zones of
// one preset or instrument together, each run to its end.
void walkViews(SFZone *global, const std::vector<SFZone *> &zones, bool layer) {
  SFModRec m;
  std::uint32_t kind;
  std::int32_t amount;
  auto run = [&](SFZone *const *selected, std::uint16_t count) {
    SFModViewHandle view = nullptr;
    auto first = layer ? sfLayerGetFirstModEx : sfSplitGetFirstModEx;
    auto next = layer ? sfLayerGetNextModEx : sfSplitGetNextModEx;
    for (SFErr e = first(global, selected, count, &m, &kind, &view); e == SF_OK;
         e = next(global, selected, count, &m, &kind, view)) {
    }
    if (layer) return;
    SFPairViewHandle pairs = nullptr;
    for (SFErr e = sfSplitGetFirstPairModEx(global, selected, count, &m, &amount, &kind, &pairs);
         e == SF_OK; e = sfSplitGetNextPairModEx(global, selected, count, &m, &amount, &kind)) {
    }
  };
  for (SFZone *z : zones) run(&z, 1);
  run(zones.data(), static_cast<std::uint16_t>(zones.size()));
}

// Walks every record, whatever the load left (a failed load keeps what it built).
void walkBank(SFBankHandle bank) {
  char name[20];
  std::uint16_t n16;
  std::uint32_t n32;
  SFSmplHandle s = nullptr;
  for (SFErr e = sfSmplGetFirst(bank, &s); e == SF_OK; e = sfSmplGetNext(s, &s)) {
    SFSmplHandle partner;
    (void)sfSmplGetLinkedSmpl(s, &partner);
    if (partner != nullptr) (void)sfGetSmplBitSize(partner, &n32);
    (void)sfGetSmplBitSize(s, &n32);
    (void)sfIsSmpl24Bit(s, &n32);
    for (std::uint32_t item = 1; item <= 10; ++item) (void)sfSmplGetDataSize(s, item, &n32);
  }
  SFInstrHandle in = nullptr;
  for (SFErr e = sfInstrGetFirst(bank, &in); e == SF_OK; e = sfInstrGetNext(in, &in)) {
    (void)sfInstrGetName(in, name);
    (void)sfInstrSplitCount(in, &n16);
    SFSplitHandle z = nullptr;
    SFSplitHandle global = nullptr;
    (void)sfSplitGetGlobal(in, &global);
    std::vector<SFZone *> splits;
    for (SFErr ze = sfSplitGetFirst(in, &z); ze == SF_OK; ze = sfSplitGetNext(z, &z)) {
      SFSmplHandle target;
      if (sfSplitGetSample(z, &target) == SF_OK) (void)sfGetSmplBitSize(target, &n32);
      walkZoneRecords(z, false);
      if (z != global) splits.push_back(z);
    }
    walkViews(global, splits, false);
    SFSmplHandle used = nullptr;
    for (SFErr ue = sfInstrGetSmplFirst(bank, in, &used); ue == SF_OK;
         ue = sfInstrGetSmplNext(bank, in, &used)) {
    }
  }
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(bank, &p); e == SF_OK; e = sfPresetGetNext(p, &p)) {
    (void)sfPresetGetName(p, name);
    (void)sfPresetGetBankID(p, &n16);
    (void)sfPresetGetPresetID(p, &n16);
    (void)sfPresetLayerCount(p, &n16);
    SFLayerHandle z = nullptr;
    SFLayerHandle global = nullptr;
    (void)sfLayerGetGlobal(p, &global);
    std::vector<SFZone *> layers;
    for (SFErr ze = sfLayerGetFirst(p, &z); ze == SF_OK; ze = sfLayerGetNext(z, &z)) {
      SFInstrHandle target;
      if (sfLayerGetInstrument(z, &target) == SF_OK) (void)sfInstrGetName(target, name);
      walkZoneRecords(z, true);
      if (z != global) layers.push_back(z);
    }
    walkViews(global, layers, true);
    SFSmplHandle used = nullptr;
    for (SFErr ue = sfPresetGetSmplFirst(bank, p, &used); ue == SF_OK;
         ue = sfPresetGetSmplNext(bank, p, &used)) {
    }
  }
  (void)sfPresetCount(bank, &n16);
  (void)sfInstrCount(bank, &n16);
  (void)sfSmplCount(bank, &n16);
  (void)sfGetSFBankSize(bank, 16, &n32);
  (void)sfGetSFBankSize(bank, 24, &n32);
}

void readInfoItems(SFBankHandle bank) {
  for (std::uint32_t item = 0; item <= 12; ++item) {
    std::uint32_t size = 0;
    if (sfGetINFOSize(bank, item, &size) != SF_OK) continue;
    // An exact buffer on the heap, so that a copy past the item's size is caught.
    auto *buffer = static_cast<unsigned char *>(std::malloc(size == 0 ? 1 : size));
    if (sfGetINFO(bank, item, size, buffer) != SF_OK) std::abort();
    if (size != 0 && sfGetINFO(bank, item, size - 1, buffer) != SF_ERR_BUFFER_SMALL) std::abort();
    std::free(buffer);
  }
}

// One pass: with sfLoadInfo before sfLoadFile, or sfLoadFile alone.
void loadOnce(const std::string &path, bool infoFirst) {
  const std::size_t blocks = tarvo::platform::heapLiveBlocks();
  SFBankHandle bank = nullptr;
  if (sfOpen(path.c_str(), &bank) != SF_OK) {
    if (bank != nullptr || tarvo::platform::heapLiveBlocks() != blocks) std::abort();
    return;
  }
  if (infoFirst) {
    (void)sfLoadInfo(bank);
    readInfoItems(bank);
  }
  (void)sfLoadFile(bank);
  readInfoItems(bank);
  walkBank(bank);
  sfRelease(bank);
  // The engine's heap keeps its own list of blocks, which hides leaks from LeakSanitizer.
  if (tarvo::platform::heapLiveBlocks() != blocks) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = inputPath();
  writeInput(path, data, size);
  loadOnce(path, true);
  loadOnce(path, false);
  std::remove(path.c_str());
  return 0;
}
