// A bank's presets as SFZ sees them: flat regions, one per instrument split that a preset
// layer reaches, with the generators of both levels combined as SoundFont 2 players combine
// them (the instrument's value, or its default, plus the preset's offset).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvo.h"

namespace tarvo::kit {

constexpr std::size_t kGenCount = 61;

// The generators one zone sets, and how many modulators it holds.
struct ZoneGens {
  std::array<bool, kGenCount> has{};
  std::array<std::int16_t, kGenCount> value{};
  std::uint32_t modulators = 0;
  std::uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
  bool hasKeyRange = false, hasVelRange = false;
  std::vector<std::uint16_t> unknown;  // operators past the table
};

struct SampleInfo {
  SFSmplHandle handle = nullptr;
  std::string name;  // display name
  std::uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, rate = 0;
  std::uint8_t pitch = 60;
  std::int8_t correction = 0;
  std::uint16_t type = 0;
};

struct Region {
  SampleInfo sample;
  std::uint8_t keyLo, keyHi, velLo, velHi;
  std::array<std::int32_t, kGenCount> gen;  // the value a player uses, defaults included
  std::array<bool, kGenCount> set;          // set at either level
  std::uint32_t modulators;                 // at the four zones the region comes from
};

struct PresetRegions {
  std::uint16_t bank, preset;
  std::string name;
  std::vector<Region> regions;
  std::vector<std::uint16_t> unknownGens;
};

// Every preset of the bank in list order. Throws FormatError when an engine call fails.
std::vector<PresetRegions> bankRegions(SFBankHandle bank);

// The SoundFont 2 default of each generator.
std::int32_t genDefault(std::uint16_t oper);

}  // namespace tarvo::kit
