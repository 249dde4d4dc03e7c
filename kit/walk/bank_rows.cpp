// Reading a bank into rows through the engine's C interface.
#include "walk/bank_rows.h"

#include <cstring>
#include <map>

#include "common/format.h"
#include "common/guard.h"

namespace tarvo::kit {
namespace {

// A name of the full 20 bytes has no terminator, so the search is bounded and the length is passed
// on. Piano followed by a zero gives 5 characters; no zero gives 20.
std::string nameFromField(const char field[20]) {
  const void *zero = std::memchr(field, 0, 20);
  const std::size_t len = zero != nullptr ? static_cast<const char *>(zero) - field : 20;
  return std::string(field, len);
}

// Walks a GetFirst/GetNext list: `emptyCode` from GetFirst means an empty list, `endCode` from
// GetNext the end.
template <class H, class First, class Next>
std::vector<H> walkList(First first, Next next, SFErr emptyCode, SFErr endCode) {
  std::vector<H> items;
  H h = nullptr;
  SFErr err = first(&h);
  // Checked before must, which would treat the empty list as a failure.
  if (err == emptyCode) return items;
  must(err);
  // The null test also ends the walk if a call succeeds without giving a handle.
  while (h != nullptr) {
    items.push_back(h);
    H n = nullptr;
    err = next(h, &n);
    if (err == endCode) break;
    must(err);
    h = n;
  }
  return items;
}

// Every record of a GetFirstX/GetNextX walk inside a zone.
template <class R, class Z, class First, class Next>
std::vector<R> walkRecords(Z zone, First first, Next next, SFErr emptyCode, SFErr endCode) {
  std::vector<R> records;
  R rec{};
  SFErr err = first(zone, &rec);
  if (err == emptyCode) return records;
  must(err);
  for (;;) {
    // The same rec serves first and all the next calls, so it has to be copied out before next
    // writes over it.
    records.push_back(rec);
    err = next(zone, &rec);
    if (err == endCode) break;
    must(err);
  }
  return records;
}

// walkList calls first with just the output pointer, so the lambda supplies the bank. The next
// call needs no such wrapper, as it goes on from the previous handle. The three functions below
// follow the same pattern.
std::vector<SFPresetHandle> presetHandles(SFBankHandle bank) {
  return walkList<SFPresetHandle>([&](SFPresetHandle *out) { return sfPresetGetFirst(bank, out); },
                                  sfPresetGetNext, SF_ERR_PRESET_NOT_FOUND, SF_ERR_PRESET_END);
}

std::vector<SFInstrHandle> instrHandles(SFBankHandle bank) {
  return walkList<SFInstrHandle>([&](SFInstrHandle *out) { return sfInstrGetFirst(bank, out); },
                                 sfInstrGetNext, SF_ERR_INSTR_NOT_FOUND, SF_ERR_INSTR_END);
}

std::vector<SFLayerHandle> layerHandles(SFPresetHandle preset) {
  return walkList<SFLayerHandle>([&](SFLayerHandle *out) { return sfLayerGetFirst(preset, out); },
                                 sfLayerGetNext, SF_ERR_LAYER_NOT_FOUND, SF_ERR_LAYER_END);
}

std::vector<SFSplitHandle> splitHandles(SFInstrHandle instr) {
  return walkList<SFSplitHandle>([&](SFSplitHandle *out) { return sfSplitGetFirst(instr, out); },
                                 sfSplitGetNext, SF_ERR_SPLIT_NOT_FOUND, SF_ERR_SPLIT_END);
}

// A display name; code 1 (the copy number cannot be shown) leaves the stored name.
template <class H, class GetName>
std::string displayName(H h, GetName getName) {
  char field[20] = {};
  const SFErr err = getName(h, field);
  if (err != SF_ERR_FAILED) must(err);
  return nameFromField(field);
}

// T sets both the size passed to the engine and the type returned, so it must have the width of
// the item asked for.
template <class T>
T sampleItem(SFSmplHandle s, std::uint32_t item) {
  T value{};
  must(sfSmplGetData(s, item, sizeof(T), &value));
  return value;
}

// Reads a layer or a split into one ZoneView. The caller supplies the engine calls and the code
// that means "no target", so presets and instruments share the same reading order and error
// handling.
template <class Z, class GetTarget, class GetKey, class GetVel, class FirstGen, class NextGen,
          class FirstMod, class NextMod>
ZoneView zoneView(Z zone, GetTarget getTarget, SFErr noTarget, GetKey getKey, GetVel getVel,
                  FirstGen firstGen, NextGen nextGen, FirstMod firstMod, NextMod nextMod) {
  ZoneView v{};
  const SFErr err = getTarget(zone, &v);
  // A missing target is the normal sign of a global zone. Other error codes go to must and end the
  // read.
  v.global = err == noTarget;
  if (!v.global) must(err);
  SFGenRec range{};
  must(getKey(zone, &range));
  // range is used again for velocity, so the key bounds have to be taken out before getVel runs.
  v.keyLo = range.amount.range.lo;
  v.keyHi = range.amount.range.hi;
  must(getVel(zone, &range));
  v.velLo = range.amount.range.lo;
  v.velHi = range.amount.range.hi;
  // These lists keep the engine's order and any repeats; sorting and matching are left to whoever
  // compares them.
  v.gens = walkRecords<SFGenRec>(zone, firstGen, nextGen, SF_ERR_GEN_NOT_FOUND, SF_ERR_GEN_END);
  v.mods = walkRecords<SFModRec>(zone, firstMod, nextMod, SF_ERR_MOD_NOT_FOUND, SF_ERR_MOD_END);
  return v;
}

}  // namespace

// Unlike displayName, this accepts no failure code: item 1 is read straight into the 20-byte
// field.
std::string sampleName(SFSmplHandle s) {
  char field[20] = {};
  must(sfSmplGetData(s, 1, sizeof field, field));
  return nameFromField(field);
}

std::vector<InfoValue> infoItems(SFBankHandle bank) {
  struct Item {
    std::uint32_t number;
    const char *id;
    bool isVersion;
  };
  // The number selects the item in the engine's calls and the order here is the order of the
  // result. isVersion decides whether the bytes are read as two numbers or as text.
  static constexpr Item kItems[] = {{1, "ifil", true},   {2, "irom", false}, {3, "iver", true},
                                    {4, "isng", false},  {5, "INAM", false}, {6, "IPRD", false},
                                    {7, "IENG", false},  {8, "ISFT", false}, {9, "ICRD", false},
                                    {10, "ICMT", false}, {11, "ICOP", false}};
  std::vector<InfoValue> out;
  for (const Item &item : kItems) {
    std::uint32_t size = 0;
    must(sfGetINFOSize(bank, item.number, &size));
    // Size 0 means there is nothing to show. Skipping it here also ensures that buf has at least
    // one byte below.
    if (size == 0) continue;
    std::vector<unsigned char> buf(size);
    must(sfGetINFO(bank, item.number, size, buf.data()));
    InfoValue v{item.id, item.isVersion, {}, 0, 0};
    if (item.isVersion) {
      // ifil and iver read 0.0 until the bank has them; only a set version is shown.
      std::memcpy(&v.major, buf.data(), 2);
      // The version is two 16-bit halves, major first. The bytes 02 00 04 00 read as 2.4 on a
      // little-endian machine.
      std::memcpy(&v.minor, buf.data() + 2, 2);
      // The test on number 3 limits the skip to iver; an ifil of 0.0 is still listed.
      if (v.major == 0 && v.minor == 0 && item.number == 3) continue;
    } else {
      const void *zero = std::memchr(buf.data(), 0, buf.size());
      // Cuts the text at its first zero, which drops padding; without a zero the whole buffer is
      // the text.
      const std::size_t len =
          zero != nullptr ? static_cast<const unsigned char *>(zero) - buf.data() : buf.size();
      v.text.assign(reinterpret_cast<const char *>(buf.data()), len);
    }
    out.push_back(v);
  }
  return out;
}

std::vector<PresetRow> listPresets(SFBankHandle bank) {
  std::vector<PresetRow> rows;
  for (SFPresetHandle p : presetHandles(bank)) {
    PresetRow row{p, 0, 0, displayName(p, sfPresetGetName)};
    must(sfPresetGetBankID(p, &row.bank));
    must(sfPresetGetPresetID(p, &row.preset));
    // Taken before the push, so the first row gets 1. The other lists number their rows the same
    // way.
    row.position = static_cast<std::uint32_t>(rows.size() + 1);
    rows.push_back(row);
  }
  return rows;
}

std::vector<InstrRow> listInstruments(SFBankHandle bank) {
  // Uses are counted in one pass over all the layers before any row is built. The count is per
  // layer: an instrument played by two layers of one preset has 2 uses. This relies on a layer
  // giving the same handle as the instrument walk.
  std::map<SFInstrHandle, std::uint32_t> uses;
  for (SFPresetHandle p : presetHandles(bank)) {
    for (SFLayerHandle l : layerHandles(p)) {
      SFInstrHandle instr = nullptr;
      const SFErr err = sfLayerGetInstrument(l, &instr);
      if (err == SF_ERR_INSTR_NOT_FOUND) continue;  // the global layer
      must(err);
      // operator[] starts a new instrument at 0, so its first layer makes it 1.
      ++uses[instr];
    }
  }
  std::vector<InstrRow> rows;
  for (SFInstrHandle i : instrHandles(bank)) {
    InstrRow row{i, displayName(i, sfInstrGetName)};
    const auto it = uses.find(i);
    // An instrument that no layer plays has no entry and keeps the default of 0.
    if (it != uses.end()) row.uses = it->second;
    row.position = static_cast<std::uint32_t>(rows.size() + 1);
    rows.push_back(row);
  }
  return rows;
}

// Gathers each sample's header items, bit size and partner name. An engine failure on one sample
// ends the whole listing, so a caller does not get a partial list.
std::vector<SampleRow> listSamples(SFBankHandle bank) {
  const std::vector<SFSmplHandle> handles =
      walkList<SFSmplHandle>([&](SFSmplHandle *out) { return sfSmplGetFirst(bank, out); },
                             sfSmplGetNext, SF_ERR_SMPL_NOT_FOUND, SF_ERR_SMPL_END);
  std::vector<SampleRow> rows;
  for (SFSmplHandle s : handles) {
    SampleRow row{};
    row.handle = s;
    row.name = sampleName(s);
    // The type arguments fix how many bytes are requested: 4 for items 2 to 6, 1 for items 7 and
    // 8, 2 for items 9 and 10. Item 8 is signed because a correction can be negative.
    row.start = sampleItem<std::uint32_t>(s, 2);
    row.end = sampleItem<std::uint32_t>(s, 3);
    row.loopStart = sampleItem<std::uint32_t>(s, 4);
    row.loopEnd = sampleItem<std::uint32_t>(s, 5);
    row.rate = sampleItem<std::uint32_t>(s, 6);
    row.pitch = sampleItem<std::uint8_t>(s, 7);
    row.correction = sampleItem<std::int8_t>(s, 8);
    row.link = sampleItem<std::uint16_t>(s, 9);
    row.type = sampleItem<std::uint16_t>(s, 10);
    must(sfGetSmplBitSize(s, &row.bits));
    SFSmplHandle partner = nullptr;
    const SFErr err = sfSmplGetLinkedSmpl(s, &partner);
    // Having no partner is a normal result; linked then stays empty instead of holding an empty
    // name.
    if (err != SF_ERR_SMPL_NOT_FOUND) must(err);
    if (partner != nullptr) row.linked = sampleName(partner);
    row.position = static_cast<std::uint32_t>(rows.size() + 1);
    rows.push_back(row);
  }
  return rows;
}

// Gives the preset's zones in layer order, with the displayed name of the instrument each one
// plays.
std::vector<ZoneView> presetZones(SFPresetHandle preset) {
  // The engine's code is returned unchecked, because zoneView has to tell a global layer from a
  // real failure. Name and handle are set on success alone, so a global zone keeps an empty target
  // and a null handle.
  auto target = [](SFLayerHandle l, ZoneView *v) {
    SFInstrHandle instr = nullptr;
    const SFErr err = sfLayerGetInstrument(l, &instr);
    if (err == SF_OK) {
      v->target = displayName(instr, sfInstrGetName);
      v->targetHandle = instr;
    }
    return err;
  };
  std::vector<ZoneView> zones;
  for (SFLayerHandle l : layerHandles(preset)) {
    zones.push_back(zoneView(l, target, SF_ERR_INSTR_NOT_FOUND, sfLayerGetKeyRange,
                             sfLayerGetVelRange, sfLayerGetFirstGen, sfLayerGetNextGen,
                             sfLayerGetFirstMod, sfLayerGetNextMod));
  }
  return zones;
}

// The same reading for splits. The target name comes from sampleName, the function listSamples
// also uses, so a zone's target can be looked up among the sample rows by name.
std::vector<ZoneView> instrumentZones(SFInstrHandle instr) {
  auto target = [](SFSplitHandle s, ZoneView *v) {
    SFSmplHandle sample = nullptr;
    const SFErr err = sfSplitGetSample(s, &sample);
    if (err == SF_OK) {
      v->target = sampleName(sample);
      v->targetHandle = sample;
    }
    return err;
  };
  std::vector<ZoneView> zones;
  for (SFSplitHandle s : splitHandles(instr)) {
    zones.push_back(zoneView(s, target, SF_ERR_SMPL_NOT_FOUND, sfSplitGetKeyRange,
                             sfSplitGetVelRange, sfSplitGetFirstGen, sfSplitGetNextGen,
                             sfSplitGetFirstMod, sfSplitGetNextMod));
  }
  return zones;
}

// The three fields come from a single call, so they are either all read or the failure is thrown.
PresetHeaderFields presetHeaderFields(SFBankHandle bank, SFPresetHandle preset) {
  PresetHeaderFields f;
  must(tarvoPresetGetHeaderFields(bank, preset, &f.library, &f.genre, &f.morphology));
  return f;
}

std::string sampleTypeText(std::uint16_t type) {
  // The top bit adds the prefix and the other 15 choose the word: 0x8002 gives "rom right".
  std::string text = (type & 0x8000) != 0 ? "rom " : "";
  switch (type & 0x7FFF) {
    case 1:
      return text + "mono";
    case 2:
      return text + "right";
    case 4:
      return text + "left";
    case 8:
      return text + "linked";
    default:
      // Prints the full value, top bit included, so 0x8010 reads "rom type 0x8010" and 0 reads
      // "type 0x0000".
      return text + format("type 0x%04X", static_cast<unsigned>(type));
  }
}

// Three digits is a minimum width, not a limit: bank 128 and preset 5 give "128:005", and a bank
// of 1000 keeps its four digits.
std::string presetId(std::uint16_t bank, std::uint16_t preset) {
  return format("%03u:%03u", static_cast<unsigned>(bank), static_cast<unsigned>(preset));
}

// Quotes inside the name are not escaped, so the result is meant for reading, not for parsing
// back.
std::string quoted(const std::string &name) { return "\"" + name + "\""; }

}  // namespace tarvo::kit
