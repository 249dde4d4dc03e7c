// Download of presets and instruments: marking and numbering what a download needs, the sample
// transfer, the hydra image (a pdta LIST in the SoundFont 2.01 layout holding one preset, the
// instruments and sample headers it uses) and its hand-over to the manager. Layers and splits
// go in a dummy preset "DummyPhdr" and a dummy instrument "DummyInst" made for the call.
#include "device/download.h"

#include <cstring>
#include <type_traits>

#include "device/binding.h"
#include "device/manager_calls.h"
#include "device/transfer.h"
#include "model/file_records.h"
#include "model/zone_traits.h"
#include "platform/memory.h"
#include "tarvo/device.h"
#include "tarvo/queries.h"

namespace tarvo::device {
namespace {

constexpr std::uint32_t kImageSize = MGR_HYDRA_IMAGE_SIZE;  // 61440
constexpr std::uint32_t kCountLimit = 65535;
constexpr std::uint32_t kItemIrom = 2;

struct Image {
  std::uint8_t *buf;
  std::uint32_t pos;
  // Every write must end below the image's size.
  [[nodiscard]] SFErr put(const void *bytes, std::uint32_t n) {
    if (pos + n >= kImageSize) return SF_ERR_DRV_IMAGE_FULL;
    std::memcpy(buf + pos, bytes, n);
    pos += n;
    return SF_OK;
  }
  [[nodiscard]] SFErr putU32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    return put(b, 4);
  }
  void patchU32(std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // A sub-chunk: its id, then a size patched by end().
  [[nodiscard]] SFErr begin(const char *id, std::uint32_t *sizeAt) {
    if (SFErr err = put(id, 4); err != SF_OK) return err;
    *sizeAt = pos;
    return putU32(0);
  }
  void end(std::uint32_t sizeAt) { patchU32(sizeAt, pos - sizeAt - 4); }
};

bool isRom(const SFSmpl *s) { return (s->shdr.sampleType & kSampleRom) != 0; }

// What the instrument side leaves out when the ROM check failed: splits of ROM samples.
struct Keep {
  bool romOk;
  bool operator()(const SFZone *z, LayerTraits) const {
    (void)z;
    return true;
  }
  bool operator()(const SFZone *z, SplitTraits) const {
    const auto *s = static_cast<const SFSmpl *>(z->target);
    return romOk || s == nullptr || !isRom(s);
  }
};

// The generator records a zone writes, in image order: keyRange and velRange when not 0-127,
// the current set as stored, the instrument or sample last. The bag indices count the same
// walk, so they always agree with what "pgen" and "igen" hold.
template <class Traits, class Emit>
[[nodiscard]] SFErr forEachGen(const SFZone *z, Emit emit) {
  if (z->keyLo != 0 || z->keyHi != 127) {
    if (SFErr err = emit(rangeGen(kGenKeyRange, z->keyLo, z->keyHi)); err != SF_OK) return err;
  }
  if (z->velLo != 0 || z->velHi != 127) {
    if (SFErr err = emit(rangeGen(kGenVelRange, z->velLo, z->velHi)); err != SF_OK) return err;
  }
  for (const SFGen *g = z->currGens != nullptr ? z->currGens->gens : nullptr; g != nullptr;
       g = g->next) {
    if (SFErr err = emit(g->rec); err != SF_OK) return err;
  }
  if (z->target == nullptr) return SF_OK;
  SFGenRec target{};
  target.oper = Traits::kTargetGen;
  target.amount.wAmount = static_cast<std::uint16_t>(Traits::target(z)->index);
  return emit(target);
}

template <class Emit>
[[nodiscard]] SFErr forEachMod(const SFZone *z, Emit emit) {
  for (const SFMod *m = z->currMods != nullptr ? z->currMods->mods : nullptr; m != nullptr;
       m = m->next) {
    if (SFErr err = emit(m->rec); err != SF_OK) return err;
  }
  return SF_OK;
}

// Chunk ids, header size and terminal name of the two sides.
struct SideIds {
  const char *header, *bag, *mod, *gen, *terminal;
  std::uint32_t headerSize;
};
template <class Traits>
constexpr SideIds kSide =
    std::is_same_v<Traits, LayerTraits> ? SideIds{"phdr", "pbag", "pmod", "pgen", "EOP", 38}
                                        : SideIds{"inst", "ibag", "imod", "igen", "EOI", 22};

void encodeHeader(const SFPreset *p, std::uint8_t *out) { encodePhdr(p->phdr, out); }
void encodeHeader(const SFInstr *i, std::uint8_t *out) { encodeInst(i->inst, out); }

// The terminal header: a record holding only its name and the total bag count.
template <class Traits>
void encodeTerminal(std::uint16_t bags, std::uint8_t *out) {
  typename Traits::Owner end{};
  std::memcpy(Traits::name(&end), kSide<Traits>.terminal, 3);
  Traits::setBagIndex(&end, bags);
  encodeHeader(&end, out);
}

// One side of the hydra: the header records of `owners` (a null-terminated array), their bags,
// modulators and generators. The preset side has one owner, the instrument side the marked
// instruments in list order.
template <class Traits>
[[nodiscard]] SFErr writeSide(Image &img, typename Traits::Owner *const *owners, Keep keep) {
  constexpr const SideIds &ids = kSide<Traits>;
  std::uint32_t at = 0;
  std::uint8_t rec[38];
  // Calls `body` for every zone written, owner by owner in list order.
  auto zones = [&](auto body) -> SFErr {
    for (auto *const *o = owners; *o != nullptr; ++o) {
      for (SFZone *z = Traits::zones(*o); z != nullptr; z = z->next) {
        if (!keep(z, Traits{})) continue;
        if (SFErr err = body(z); err != SF_OK) return err;
      }
    }
    return SF_OK;
  };
  // Headers, with the running bag count.
  if (SFErr err = img.begin(ids.header, &at); err != SF_OK) return err;
  std::uint32_t bags = 0;
  for (auto *const *o = owners; *o != nullptr; ++o) {
    Traits::setBagIndex(*o, static_cast<std::uint16_t>(bags));
    encodeHeader(*o, rec);
    if (SFErr err = img.put(rec, ids.headerSize); err != SF_OK) return err;
    for (SFZone *z = Traits::zones(*o); z != nullptr; z = z->next) {
      if (!keep(z, Traits{})) continue;
      if (++bags > kCountLimit) return SF_ERR_TOO_MANY;
    }
  }
  encodeTerminal<Traits>(static_cast<std::uint16_t>(bags), rec);
  if (SFErr err = img.put(rec, ids.headerSize); err != SF_OK) return err;
  img.end(at);
  // Bags, with the running generator and modulator indices (kept in the zones).
  if (SFErr err = img.begin(ids.bag, &at); err != SF_OK) return err;
  std::uint32_t gens = 0;
  std::uint32_t mods = 0;
  auto countGen = [&](const SFGenRec &) { return ++gens > kCountLimit ? SF_ERR_TOO_MANY : SF_OK; };
  auto countMod = [&](const SFModRec &) { return ++mods > kCountLimit ? SF_ERR_TOO_MANY : SF_OK; };
  if (SFErr err = zones([&](SFZone *z) {
        z->bag.genIndex = static_cast<std::uint16_t>(gens);
        z->bag.modIndex = static_cast<std::uint16_t>(mods);
        encodeBag(z->bag, rec);
        if (SFErr e = img.put(rec, 4); e != SF_OK) return e;
        if (SFErr e = forEachGen<Traits>(z, countGen); e != SF_OK) return e;
        return forEachMod(z, countMod);
      });
      err != SF_OK)
    return err;
  const BagRecord last{static_cast<std::uint16_t>(gens), static_cast<std::uint16_t>(mods)};
  encodeBag(last, rec);
  if (SFErr err = img.put(rec, 4); err != SF_OK) return err;
  img.end(at);
  // Modulators, then generators, each list closed by a zero record.
  if (SFErr err = img.begin(ids.mod, &at); err != SF_OK) return err;
  auto putMod = [&](const SFModRec &m) {
    encodeMod(m, rec);
    return img.put(rec, 10);
  };
  if (SFErr err = zones([&](SFZone *z) { return forEachMod(z, putMod); }); err != SF_OK) return err;
  if (SFErr err = putMod(SFModRec{}); err != SF_OK) return err;
  img.end(at);
  if (SFErr err = img.begin(ids.gen, &at); err != SF_OK) return err;
  auto putGen = [&](const SFGenRec &g) {
    encodeGen(g, rec);
    return img.put(rec, 4);
  };
  if (SFErr err = zones([&](SFZone *z) { return forEachGen<Traits>(z, putGen); }); err != SF_OK)
    return err;
  if (SFErr err = putGen(SFGenRec{}); err != SF_OK) return err;
  img.end(at);
  return SF_OK;
}

// The sample headers of the marked, usable samples.
[[nodiscard]] SFErr writeShdr(Image &img, SFBank *bank, bool romOk) {
  const BindingState &s = state();
  std::uint32_t at = 0;
  if (SFErr err = img.begin("shdr", &at); err != SF_OK) return err;
  std::uint8_t rec[46];
  for (const SFSmpl *x = bank->smpls; x != nullptr; x = x->next) {
    if (x->devMark != 1 || !(romOk || !isRom(x))) continue;
    ShdrRecord h = x->shdr;
    if (!isRom(x)) {
      h.end -= x->shdr.start;
      h.loopStart -= x->shdr.start;
      h.loopEnd -= x->shdr.start;
      h.start = static_cast<std::uint32_t>(x->devHandle);
    }
    if (x->linked != nullptr && x->linked != x) {
      if (x->linked->devMark != 1) {
        h.sampleType = static_cast<std::uint16_t>((h.sampleType & kSampleRom) | kSampleMono);
        h.sampleLink = 0;
      } else if (s.mode == kModeKorva) {
        h.sampleLink =
            s.grantedVersion < KORVA_DEV_IFACE_V2
                ? static_cast<std::uint16_t>(static_cast<std::uint32_t>(x->linked->devHandle))
                : 0;
      }
    }
    encodeShdr(h, rec);
    if (SFErr err = img.put(rec, 46); err != SF_OK) return err;
  }
  ShdrRecord eos{};
  std::memcpy(eos.name, "EOS", 3);
  encodeShdr(eos, rec);
  if (SFErr err = img.put(rec, 46); err != SF_OK) return err;
  img.end(at);
  return SF_OK;
}

// Numbers the marked samples; the device memory they need in *amount.
[[nodiscard]] SFErr numberSamples(SFBank *bank, bool romOk, std::uint32_t *amount) {
  *amount = 0;
  bool wanted = false;
  std::uint32_t index = 0;
  for (SFSmpl *x = bank->smpls; x != nullptr; x = x->next) {
    if (x->devMark != 1) continue;
    wanted = true;
    if (!romOk && isRom(x)) continue;
    if (index >= kCountLimit) return SF_ERR_TOO_MANY;
    x->index = index++;
    if (!isRom(x) && x->devHandle == -1 && x->shdr.end > x->shdr.start)
      *amount += x->shdr.end - x->shdr.start;
  }
  if (index == 0) return wanted ? SF_ERR_DRV_ROM : SF_ERR_SMPL_NOT_FOUND;
  return SF_OK;
}

void markSamplesOf(SFInstr *instr) {
  for (SFZone *z = instr->splits; z != nullptr; z = z->next) {
    if (z->target != nullptr) static_cast<SFSmpl *>(z->target)->devMark = 1;
  }
}

enum class Kind { Preset, Instr, InstrZone };

// The frame every download shares: `preset` is the preset written (the bank's or a dummy);
// `kind` says how instruments and samples are marked.
[[nodiscard]] SFErr download(SFBank *bank, SFPreset *preset, Kind kind, SFInstr *instr,
                             SFSmpl *zoneSample) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  Image img{static_cast<std::uint8_t *>(memAlloc(kImageSize)), 0};
  if (img.buf == nullptr) return SF_ERR_NOMEM;
  for (SFSmpl *x = bank->smpls; x != nullptr; x = x->next) x->devMark = 0;
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) i->devMark = 0;
  bool romOk = false;
  std::uint32_t amount = 0;
  SFErr err = SF_OK;
  if (kind == Kind::Preset) {
    for (SFZone *z = preset->layers; z != nullptr; z = z->next) {
      auto *i = static_cast<SFInstr *>(z->target);
      if (i == nullptr) continue;
      i->devMark = 1;
      markSamplesOf(i);
    }
    std::uint32_t n = 0;
    for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
      if (i->devMark == 1) i->index = n++;
    }
    if (n == 0) {
      err = SF_ERR_INSTR_NOT_FOUND;
    } else {
      romOk = romCheck(bank);
      err = numberSamples(bank, romOk, &amount);
    }
  } else if (kind == Kind::Instr) {
    instr->devMark = 1;
    instr->index = 0;
    markSamplesOf(instr);
    romOk = romCheck(bank);
    err = numberSamples(bank, romOk, &amount);
  } else {
    instr->devMark = 1;
    instr->index = 0;
    zoneSample->devMark = 1;
    zoneSample->index = 0;
    romOk = romCheck(bank);
    amount = zoneSample->shdr.end - zoneSample->shdr.start;
  }
  if (err == SF_OK) err = makeRoomAndLoad(bank, amount);
  if (err == SF_OK) {
    err = img.putU32(0);
    if (err == SF_OK) err = img.put("LIST", 4);
    if (err == SF_OK) err = img.putU32(0);
    if (err == SF_OK) err = img.put("pdta", 4);
  }
  SFPreset *presets[2] = {preset, nullptr};
  if (err == SF_OK) err = writeSide<LayerTraits>(img, presets, Keep{romOk});
  if (err == SF_OK) {
    // The marked instruments in list order, in a working array of the heap.
    std::uint32_t n = 0;
    for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) n += i->devMark == 1 ? 1 : 0;
    SFInstr **instrs = newArray<SFInstr *>(std::size_t{n} + 1);
    if (instrs == nullptr) {
      err = SF_ERR_NOMEM;
    } else {
      std::uint32_t k = 0;
      for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
        if (i->devMark == 1) instrs[k++] = i;
      }
      instrs[k] = nullptr;
      err = writeSide<SplitTraits>(img, instrs, Keep{romOk});
      memFree(instrs);
    }
  }
  if (err == SF_OK) err = writeShdr(img, bank, romOk);
  if (err == SF_OK) {
    img.patchU32(8, img.pos - 12);
    BindingState &s = state();
    std::uint32_t rc = 0;
    if (s.mode == kModeKorva) {
      (void)call(s.devIface->clear, s.korvaHandle, s.attachValue);
      rc = call(s.devIface->loadHydra, s.korvaHandle, s.attachValue,
                static_cast<const std::uint8_t *>(img.buf));
    } else {
      (void)call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_CLEAR}, std::uintptr_t{0},
                 std::uintptr_t{0});
      rc = call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_LOAD_HYDRA},
                reinterpret_cast<std::uintptr_t>(img.buf), std::uintptr_t{0});
    }
    if (rc != 0) err = SF_ERR_DRV_LOAD;
  }
  memFree(img.buf);
  return err;
}

// The dummy records of one call.
void dummyPreset(SFPreset *p) {
  *p = SFPreset{};
  std::memcpy(p->phdr.name, "DummyPhdr", 9);
}

void dummyLayer(SFZone *z, void *target) {
  *z = SFZone{};
  z->keyHi = 127;
  z->velHi = 127;
  z->target = target;
  z->currGens = &z->ownGens;
  z->currMods = &z->ownMods;
}

// A download of `layers` as the zones of a dummy preset.
[[nodiscard]] SFErr downloadInDummyPreset(SFBank *bank, SFZone *layers, Kind kind, SFInstr *instr,
                                          SFSmpl *zoneSample) {
  SFPreset preset;
  dummyPreset(&preset);
  preset.layers = layers;
  return download(bank, &preset, kind, instr, zoneSample);
}

// A download of `instr` through one dummy layer of a dummy preset.
[[nodiscard]] SFErr downloadInDummyLayer(SFBank *bank, Kind kind, SFInstr *instr,
                                         SFSmpl *zoneSample) {
  SFZone layer;
  dummyLayer(&layer, instr);
  return downloadInDummyPreset(bank, &layer, kind, instr, zoneSample);
}

// A detached copy: the zone's ranges, target, generators and modulators, linked to nothing.
void detachedCopy(SFZone *copy, const SFZone *zone) {
  *copy = *zone;
  copy->next = nullptr;
  if (zone->currGens == &zone->ownGens) copy->currGens = &copy->ownGens;
  copy->currMods = &copy->ownMods;
}

// Runs `body` with a dummy instrument "DummyInst" holding `splits` first in the bank's list.
template <class Body>
[[nodiscard]] SFErr withDummyInstr(SFBank *bank, SFZone *splits, Body body) {
  SFInstr dummy{};
  std::memcpy(dummy.inst.name, "DummyInst", 9);
  dummy.splits = splits;
  dummy.devMark = 1;
  dummy.next = bank->instrs;
  bank->instrs = &dummy;
  const SFErr err = body(&dummy);
  bank->instrs = dummy.next;
  return err;
}

[[nodiscard]] SFErr loadInstr(SFBank *bank, SFInstr *instr) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (instr == nullptr) return SF_ERR_INSTR_NOT_FOUND;
  return downloadInDummyLayer(bank, Kind::Instr, instr, nullptr);
}

[[nodiscard]] SFErr loadZoneCopies(SFBank *bank, SFZone *const *zones, std::uint16_t count,
                                   bool layers) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (count == 0) return layers ? SF_ERR_LAYER_NOT_FOUND : SF_ERR_SPLIT_NOT_FOUND;
  auto *copies = static_cast<SFZone *>(memAlloc(sizeof(SFZone) * count));
  if (copies == nullptr) return SF_ERR_NOMEM;
  for (std::uint16_t i = 0; i < count; ++i) {
    detachedCopy(&copies[i], zones[i]);
    if (i > 0) copies[i - 1].next = &copies[i];
  }
  SFErr err;
  if (layers) {
    err = downloadInDummyPreset(bank, copies, Kind::Preset, nullptr, nullptr);
  } else {
    err = withDummyInstr(bank, copies, [&](SFInstr *dummy) { return loadInstr(bank, dummy); });
  }
  memFree(copies);
  return err;
}

}  // namespace

bool romCheck(SFBank *bank) {
  char deviceRom[5] = {};
  if (sfDrvGetROMVer(nullptr, deviceRom, nullptr) != SF_OK) return false;
  std::uint32_t size = 0;
  if (sfGetINFOSize(bank, kItemIrom, &size) != SF_OK || size == 0) return false;
  char bankRom[260] = {};
  if (sfGetINFO(bank, kItemIrom, sizeof bankRom - 1, bankRom) != SF_OK) return false;
  return std::strncmp(deviceRom, bankRom, 5) == 0;
}

}  // namespace tarvo::device

using namespace tarvo::device;

extern "C" SFErr sfDrvLoadPreset(SFBankHandle bank, SFPresetHandle preset) {
  return download(bank, preset, Kind::Preset, nullptr, nullptr);
}

extern "C" SFErr sfDrvLoadPresetZone(SFBankHandle bank, SFLayerHandle layer) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (layer->target == nullptr) return SF_ERR_INSTR_NOT_FOUND;
  SFZone copy;
  detachedCopy(&copy, layer);
  return downloadInDummyPreset(bank, &copy, Kind::Instr, static_cast<SFInstr *>(layer->target),
                               nullptr);
}

extern "C" SFErr sfDrvLoadPresetZones(SFBankHandle bank, const SFLayerHandle *layers,
                                      uint16_t count) {
  return loadZoneCopies(bank, layers, count, true);
}

extern "C" SFErr sfDrvLoadInstr(SFBankHandle bank, SFInstrHandle instr) {
  return loadInstr(bank, instr);
}

extern "C" SFErr sfDrvLoadInstrZone(SFBankHandle bank, SFSplitHandle split) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  auto *sample = static_cast<SFSmpl *>(split->target);
  if (sample == nullptr) return SF_ERR_SMPL_NOT_FOUND;
  SFZone copy;
  detachedCopy(&copy, split);
  return withDummyInstr(bank, &copy, [&](SFInstr *dummy) {
    return downloadInDummyLayer(bank, Kind::InstrZone, dummy, sample);
  });
}

extern "C" SFErr sfDrvLoadInstrZones(SFBankHandle bank, const SFSplitHandle *splits,
                                     uint16_t count) {
  return loadZoneCopies(bank, splits, count, false);
}
