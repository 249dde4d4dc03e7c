// The eleven INFO items of a SoundFont 2 bank as the engine numbers them.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::cli {

struct InfoItemSpec {
  std::uint32_t number;    // the engine's item number, 1 to 11
  const char *id;          // the sub-chunk id
  const char *label;       // what the item is, for people
  bool isVersion;          // two 16-bit words, major then minor
  std::uint32_t maxBytes;  // longest text the engine stores, terminating zero included
};

inline constexpr InfoItemSpec kInfoItems[] = {
    {1, "ifil", "SoundFont version", true, 4}, {2, "irom", "ROM name", false, 256},
    {3, "iver", "ROM version", true, 4},       {4, "isng", "sound engine", false, 256},
    {5, "INAM", "name", false, 256},           {6, "IPRD", "product", false, 256},
    {7, "IENG", "engineers", false, 256},      {8, "ISFT", "software", false, 256},
    {9, "ICRD", "creation date", false, 256},  {10, "ICMT", "comment", false, 32766},
    {11, "ICOP", "copyright", false, 256},
};

// The item named by its id (any letter case: "INAM", "inam") or by its number ("5"); null when
// there is none.
const InfoItemSpec *findInfoItem(const std::string &nameOrNumber);

}  // namespace tarvo::cli
