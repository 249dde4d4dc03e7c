// Flattening presets into regions through the engine's queries.
#include "formats/sfz_regions.h"

#include <algorithm>
#include <cstring>

#include "formats/sfbk_layout.h"
#include "names/gen_table.h"

namespace tarvo::kit {

namespace {

// Flattens a bank into presets that hold plain lists of regions, reading it through the engine's
// calls. bankRegions goes through the presets, pairs each layer with the splits of its instrument
// and keeps the pairs whose key and velocity ranges overlap. zonesOf lists the zones of one level
// with the global zone already merged in by overGlobal, and readZone collects a single zone. Both
// are templates over LayerCalls or SplitCalls, so one walk serves both levels. An unexpected
// engine code becomes a FormatError that ends the whole job.
constexpr std::uint16_t kGenInstrument = 41, kGenKeyRange = 43, kGenVelRange = 44,
                        kGenSampleId = 53;

// Throws for any code other than SF_OK, so the loops must sort out the codes that mean the end of
// a list before calling it.
void expect(SFErr code, const char *what) {
  if (code != SF_OK)
    throw FormatError(std::string("cannot read ") + what + " (engine code " + std::to_string(code) +
                      ")");
}

// The layer and split twins of the engine's zone walks.
struct LayerCalls {
  using Owner = SFPresetHandle;
  using Zone = SFLayerHandle;
  using Target = SFInstrHandle;
  // Two codes end a walk normally: one for an owner with no zones, one for stepping past the last.
  // Others are treated as errors.
  static constexpr SFErr kNoZone = SF_ERR_LAYER_NOT_FOUND, kZoneEnd = SF_ERR_LAYER_END;
  static SFErr firstZone(Owner o, Zone *z) { return sfLayerGetFirst(o, z); }
  static SFErr nextZone(Zone z, Zone *n) { return sfLayerGetNext(z, n); }
  static SFErr target(Zone z, Target *t) { return sfLayerGetInstrument(z, t); }
  static constexpr SFErr kNoGen = SF_ERR_GEN_NOT_FOUND, kGenEnd = SF_ERR_GEN_END,
                         kNoMod = SF_ERR_MOD_NOT_FOUND, kModEnd = SF_ERR_MOD_END;
  static SFErr keyRange(Zone z, SFGenRec *g) { return sfLayerGetKeyRange(z, g); }
  static SFErr velRange(Zone z, SFGenRec *g) { return sfLayerGetVelRange(z, g); }
  static SFErr firstGen(Zone z, SFGenRec *g) { return sfLayerGetFirstGen(z, g); }
  static SFErr nextGen(Zone z, SFGenRec *g) { return sfLayerGetNextGen(z, g); }
  static SFErr firstMod(Zone z, SFModRec *m) { return sfLayerGetFirstMod(z, m); }
  static SFErr nextMod(Zone z, SFModRec *m) { return sfLayerGetNextMod(z, m); }
};
// Has the same member names as LayerCalls, so that readZone and zonesOf compile with either; a
// call added for one level is needed in both. The target here is a sample instead of an
// instrument.
struct SplitCalls {
  using Owner = SFInstrHandle;
  using Zone = SFSplitHandle;
  using Target = SFSmplHandle;
  static constexpr SFErr kNoZone = SF_ERR_SPLIT_NOT_FOUND, kZoneEnd = SF_ERR_SPLIT_END;
  static SFErr firstZone(Owner o, Zone *z) { return sfSplitGetFirst(o, z); }
  static SFErr nextZone(Zone z, Zone *n) { return sfSplitGetNext(z, n); }
  static SFErr target(Zone z, Target *t) { return sfSplitGetSample(z, t); }
  static constexpr SFErr kNoGen = SF_ERR_GEN_NOT_FOUND, kGenEnd = SF_ERR_GEN_END,
                         kNoMod = SF_ERR_MOD_NOT_FOUND, kModEnd = SF_ERR_MOD_END;
  static SFErr keyRange(Zone z, SFGenRec *g) { return sfSplitGetKeyRange(z, g); }
  static SFErr velRange(Zone z, SFGenRec *g) { return sfSplitGetVelRange(z, g); }
  static SFErr firstGen(Zone z, SFGenRec *g) { return sfSplitGetFirstGen(z, g); }
  static SFErr nextGen(Zone z, SFGenRec *g) { return sfSplitGetNextGen(z, g); }
  static SFErr firstMod(Zone z, SFModRec *m) { return sfSplitGetFirstMod(z, m); }
  static SFErr nextMod(Zone z, SFModRec *m) { return sfSplitGetNextMod(z, m); }
};

// Collects one zone's own ranges, generator values and modulator count. Nothing from the global
// zone is mixed in yet; zonesOf does that afterwards.
template <class Calls>
ZoneGens readZone(typename Calls::Zone zone) {
  ZoneGens z;
  // Ranges come from their own queries: a zone without one reads 0 to 127.
  SFGenRec range{};
  expect(Calls::keyRange(zone, &range), "a zone's key range");
  z.keyLo = range.amount.range.lo;
  z.keyHi = range.amount.range.hi;
  // The full range 0 to 127 counts as no range of its own, which lets overGlobal put the global
  // zone's in its place.
  z.hasKeyRange = z.keyLo != 0 || z.keyHi != 127;
  expect(Calls::velRange(zone, &range), "a zone's velocity range");
  z.velLo = range.amount.range.lo;
  z.velHi = range.amount.range.hi;
  z.hasVelRange = z.velLo != 0 || z.velHi != 127;
  SFGenRec g{};
  for (SFErr e = Calls::firstGen(zone, &g); e != Calls::kNoGen && e != Calls::kGenEnd;
       e = Calls::nextGen(zone, &g)) {
    expect(e, "a zone's generators");
    // The ranges were read above and the instrument or sample is followed as the zone's target, so
    // these four would be duplicates among the values.
    if (g.oper == kGenKeyRange || g.oper == kGenVelRange || g.oper == kGenInstrument ||
        g.oper == kGenSampleId)
      continue;
    // Guards the fixed-size arrays: a number of kGenCount or more can't be an index and is kept in
    // a list for the report.
    if (g.oper < kGenCount) {
      z.has[g.oper] = true;
      z.value[g.oper] = g.amount.shAmount;
    } else {
      z.unknown.push_back(g.oper);
    }
  }
  SFModRec m{};
  for (SFErr e = Calls::firstMod(zone, &m); e != Calls::kNoMod && e != Calls::kModEnd;
       e = Calls::nextMod(zone, &m)) {
    expect(e, "a zone's modulators");
    // Modulators are counted but their contents are not kept.
    ++z.modulators;
  }
  return z;
}

// A zone's own values over its level's global zone, as one level of SoundFont 2 combines them.
ZoneGens overGlobal(const ZoneGens &global, const ZoneGens &local) {
  // Within one level a local value replaces the global one and is not added to it. With a global
  // generator 8 of 9000, a zone that sets 7000 keeps 7000 and one that sets nothing gets 9000.
  ZoneGens z = local;
  for (std::size_t g = 0; g < kGenCount; ++g)
    if (!z.has[g] && global.has[g]) {
      z.has[g] = true;
      z.value[g] = global.value[g];
    }
  // A range is taken over whole, low and high together, and not intersected with the zone's own.
  if (!z.hasKeyRange && global.hasKeyRange) {
    z.keyLo = global.keyLo;
    z.keyHi = global.keyHi;
  }
  if (!z.hasVelRange && global.hasVelRange) {
    z.velLo = global.velLo;
    z.velHi = global.velHi;
  }
  // Unlike the values, modulator counts and unknown generators add up, since they only tell what
  // the zone brings along.
  z.modulators += global.modulators;
  z.unknown.insert(z.unknown.end(), global.unknown.begin(), global.unknown.end());
  return z;
}

// The zones of a preset or an instrument: each zone with a target, its values over the global
// zone's (which has no target and comes first when there is one).
template <class Calls>
std::vector<std::pair<typename Calls::Target, ZoneGens>> zonesOf(typename Calls::Owner owner) {
  // Remains as constructed when the owner has no global zone, and the merge below then has no set
  // generators to take from it.
  ZoneGens global;
  std::vector<std::pair<typename Calls::Target, ZoneGens>> zones;
  typename Calls::Zone z = nullptr;
  for (SFErr e = Calls::firstZone(owner, &z); e != Calls::kNoZone && e != Calls::kZoneEnd && z;
       e = Calls::nextZone(z, &z)) {
    expect(e, "the zones of a preset or instrument");
    typename Calls::Target target = nullptr;
    // A failing target query is not passed to expect, because a zone without a target is a normal
    // case here: the global zone.
    if (Calls::target(z, &target) != SF_OK || !target) {
      global = readZone<Calls>(z);
      continue;
    }
    zones.emplace_back(target, readZone<Calls>(z));
  }
  // The merge waits until the zones have been read, so it works on complete zones; the order of
  // the list stays that of the engine's walk.
  for (auto &zone : zones) zone.second = overGlobal(global, zone.second);
  return zones;
}

// Stops at the first zero byte or after 20 bytes, as a name that fills its field has no
// terminator.
std::string trimmedName(const char *bytes) { return std::string(bytes, strnlen(bytes, 20)); }

// Fetches a sample's header field by field: the second argument picks the field and the third is
// its size in bytes, which must match the member it is written into.
SampleInfo sampleInfo(SFSmplHandle s) {
  SampleInfo info;
  info.handle = s;
  char name[24] = {};
  expect(sfSmplGetData(s, 1, 20, name), "a sample name");
  info.name = trimmedName(name);
  expect(sfSmplGetData(s, 2, 4, &info.start), "a sample header");
  expect(sfSmplGetData(s, 3, 4, &info.end), "a sample header");
  expect(sfSmplGetData(s, 4, 4, &info.loopStart), "a sample header");
  expect(sfSmplGetData(s, 5, 4, &info.loopEnd), "a sample header");
  expect(sfSmplGetData(s, 6, 4, &info.rate), "a sample header");
  expect(sfSmplGetData(s, 7, 1, &info.pitch), "a sample header");
  expect(sfSmplGetData(s, 8, 1, &info.correction), "a sample header");
  expect(sfSmplGetData(s, 10, 2, &info.type), "a sample header");
  return info;
}

}  // namespace

// The value a generator has when the instrument zone doesn't set it. bankRegions adds the preset's
// offset to it, so a wrong default would shift regions even where the preset sets a value.
std::int32_t genDefault(std::uint16_t oper) {
  switch (oper) {
    case 8:
      // In absolute cents, 8.176 Hz times 2^(13500/1200), or about 19.9 kHz: a filter that is
      // practically open.
      return 13500;  // initialFilterFc
    case 21:
    case 23:
    case 25:
    case 26:
    case 27:
    case 28:
    case 30:  // delays, attacks, holds...
    case 33:
    case 34:
    case 35:
    case 36:
    case 38:
      // In timecents, 2^(-12000/1200) seconds, about one millisecond.
      return -12000;
    case 56:
      return 100;  // scaleTuning
    case 46:
    case 47:
    case 58:
      // Lies outside 0 to 127, so it can be told apart from a real key or velocity.
      return -1;  // keynum, velocity, overridingRootKey
    default:
      return 0;
  }
}

// Gives the presets in the engine's order, including those that end up without regions. Any engine
// failure throws, so the caller never gets a partial list.
std::vector<PresetRegions> bankRegions(SFBankHandle bank) {
  std::vector<PresetRegions> presets;
  SFPresetHandle p = nullptr;
  for (SFErr e = sfPresetGetFirst(bank, &p);
       e != SF_ERR_PRESET_NOT_FOUND && e != SF_ERR_PRESET_END && p; e = sfPresetGetNext(p, &p)) {
    expect(e, "the presets");
    PresetRegions out;
    char name[24] = {};
    expect(sfPresetGetName(p, name), "a preset name");
    out.name = trimmedName(name);
    expect(sfPresetGetBankID(p, &out.bank), "a preset");
    expect(sfPresetGetPresetID(p, &out.preset), "a preset");

    for (const auto &[instr, layer] : zonesOf<LayerCalls>(p)) {
      // Gathered before the overlap test, so a generator is listed even if its zone yields no
      // region, and it may be listed more than once.
      out.unknownGens.insert(out.unknownGens.end(), layer.unknown.begin(), layer.unknown.end());
      for (const auto &[sample, split] : zonesOf<SplitCalls>(instr)) {
        out.unknownGens.insert(out.unknownGens.end(), split.unknown.begin(), split.unknown.end());
        Region r;
        // A region covers what both zones allow. Layer keys 0 to 60 with split keys 48 to 72 give
        // 48 to 60; layer keys 0 to 40 would give 48 to 40, which is empty and is dropped below.
        r.keyLo = std::max(layer.keyLo, split.keyLo);
        r.keyHi = std::min(layer.keyHi, split.keyHi);
        r.velLo = std::max(layer.velLo, split.velLo);
        r.velHi = std::min(layer.velHi, split.velHi);
        if (r.keyLo > r.keyHi || r.velLo > r.velHi) continue;  // the layer never reaches it
        r.sample = sampleInfo(sample);
        for (std::uint16_t g = 0; g < kGenCount; ++g) {
          // Take generator 8, unset in the split and -1500 in the layer: 13500 - 1500 = 12000. Had
          // the split set 9000, the result would be 7500. The sum is not limited to the
          // generator's range here.
          std::int32_t v = split.has[g] ? split.value[g] : genDefault(g);
          // A preset zone's value is an offset to the instrument's, except for the generators
          // that only an instrument zone may set.
          if (layer.has[g] && !instrumentOnly(g)) v += layer.value[g];
          r.gen[g] = v;
          // Tells a value the bank states from a bare default, even if the numbers are equal. A
          // layer's offset alone is enough to mark it.
          r.set[g] = split.has[g] || (layer.has[g] && !instrumentOnly(g));
        }
        r.modulators = layer.modulators + split.modulators;
        out.regions.push_back(r);
      }
    }
    presets.push_back(std::move(out));
  }
  return presets;
}

}  // namespace tarvo::kit
