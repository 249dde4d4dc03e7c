// The nine record chunks of a pdta list and what each side of the hydra (presets, instruments)
// keeps in which: the one table the loader, the writer and the rebind after a save read.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/file_records.h"
#include "model/zone_traits.h"
#include "platform/byte_order.h"

namespace tarvo {

// A record chunk: its id, the size of one record, and whether it must hold at least one record
// (the header and bag chunks end with a terminal record).
struct HydraChunk {
  std::uint32_t id;
  std::uint32_t recordSize;
  bool atLeastOne;
};

// In the order a pdta list holds them.
inline constexpr HydraChunk kHydraChunks[] = {
    {fourcc("phdr"), kPhdrSize, true},  {fourcc("pbag"), kBagSize, true},
    {fourcc("pmod"), kModSize, false},  {fourcc("pgen"), kGenSize, false},
    {fourcc("inst"), kInstSize, true},  {fourcc("ibag"), kBagSize, true},
    {fourcc("imod"), kModSize, false},  {fourcc("igen"), kGenSize, false},
    {fourcc("shdr"), kShdrSize, false},
};

// The table's entry for a chunk id; null for any other chunk.
constexpr const HydraChunk *hydraChunkOf(std::uint32_t id) {
  for (const HydraChunk &chunk : kHydraChunks) {
    if (chunk.id == id) return &chunk;
  }
  return nullptr;
}

// The chunks of one side, its terminal record's name and the encoding of its header records.
template <class Traits>
struct HydraSide;

template <>
struct HydraSide<LayerTraits> {
  static constexpr std::uint32_t kHeader = fourcc("phdr");
  static constexpr std::uint32_t kBag = fourcc("pbag");
  static constexpr std::uint32_t kMod = fourcc("pmod");
  static constexpr std::uint32_t kGen = fourcc("pgen");
  static constexpr std::uint32_t kHeaderSize = kPhdrSize;
  static constexpr char kTerminal[4] = "EOP";
  static void encode(const SFPreset *p, unsigned char *out) { encodePhdr(p->phdr, out); }
  static void encodeTerminal(std::uint16_t bag, unsigned char *out) {
    PhdrRecord eop{};
    std::memcpy(eop.name, kTerminal, 3);
    eop.preset = 255;
    eop.bank = 255;
    eop.bagIndex = bag;
    encodePhdr(eop, out);
  }
};

template <>
struct HydraSide<SplitTraits> {
  static constexpr std::uint32_t kHeader = fourcc("inst");
  static constexpr std::uint32_t kBag = fourcc("ibag");
  static constexpr std::uint32_t kMod = fourcc("imod");
  static constexpr std::uint32_t kGen = fourcc("igen");
  static constexpr std::uint32_t kHeaderSize = kInstSize;
  static constexpr char kTerminal[4] = "EOI";
  static void encode(const SFInstr *i, unsigned char *out) { encodeInst(i->inst, out); }
  static void encodeTerminal(std::uint16_t bag, unsigned char *out) {
    InstRecord eoi{};
    std::memcpy(eoi.name, kTerminal, 3);
    eoi.bagIndex = bag;
    encodeInst(eoi, out);
  }
};

// The sample headers' chunk and its terminal record's name.
inline constexpr std::uint32_t kSampleHeaderChunk = fourcc("shdr");
inline constexpr char kSampleTerminal[4] = "EOS";

}  // namespace tarvo
