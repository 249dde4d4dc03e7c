// A bank read through the engine's queries into plain rows: the INFO items, the three record
// lists and the zones of presets and instruments. The library's reviews (check, diff) read
// banks through these. A failed query throws KitFailure with the engine's code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvo.h"

namespace tarvo::kit {

struct PresetRow {
  SFPresetHandle handle;
  std::uint16_t bank, preset;
  std::string name;            // display name bytes
  std::uint32_t position = 0;  // 1 for the first of the bank's list
};

struct InstrRow {
  SFInstrHandle handle;
  std::string name;
  std::uint32_t uses = 0;  // layers of the bank that play it
  std::uint32_t position = 0;
};

struct SampleRow {
  SFSmplHandle handle;
  std::string name;
  std::uint32_t start, end, loopStart, loopEnd, rate;
  std::uint8_t pitch;
  std::int8_t correction;
  std::uint16_t link, type;
  std::uint32_t bits;
  std::optional<std::string> linked;  // the partner's name
  std::uint32_t position = 0;
};

struct ZoneView {
  bool global;
  std::string target;                  // the instrument's or sample's name; empty when global
  const void *targetHandle = nullptr;  // the SFInstrHandle or SFSmplHandle it plays
  std::uint8_t keyLo, keyHi, velLo, velHi;
  std::vector<SFGenRec> gens;  // the current generator set in walk order
  std::vector<SFModRec> mods;
};

// One INFO item the bank holds: its id ("INAM"), and its text or version.
struct InfoValue {
  const char *id;
  bool isVersion;
  std::string text;  // a text item's bytes up to its first zero byte
  std::uint16_t major = 0, minor = 0;
};

// The INFO items the bank holds, in item order (iver only when set).
std::vector<InfoValue> infoItems(SFBankHandle bank);
std::vector<PresetRow> listPresets(SFBankHandle bank);
std::vector<InstrRow> listInstruments(SFBankHandle bank);
std::vector<SampleRow> listSamples(SFBankHandle bank);
std::vector<ZoneView> presetZones(SFPresetHandle preset);
std::vector<ZoneView> instrumentZones(SFInstrHandle instr);
std::string sampleName(SFSmplHandle sample);

// The library, genre and morphology fields of a preset's header.
struct PresetHeaderFields {
  std::uint32_t library = 0, genre = 0, morphology = 0;
};
PresetHeaderFields presetHeaderFields(SFBankHandle bank, SFPresetHandle preset);

// "mono", "left", "rom right", "type 0x0010".
std::string sampleTypeText(std::uint16_t type);
// "000:001" for bank 0, preset 1.
std::string presetId(std::uint16_t bank, std::uint16_t preset);
// A name between double quotes, its bytes as they are.
std::string quoted(const std::string &name);

}  // namespace tarvo::kit
