// Conversion between the SoundFont 2 pdta records as bytes in a file (little-endian) and the
// records held in memory.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "platform/byte_order.h"

namespace tarvo {

inline constexpr std::uint32_t kPhdrSize = 38;
inline constexpr std::uint32_t kBagSize = 4;
inline constexpr std::uint32_t kModSize = 10;
inline constexpr std::uint32_t kGenSize = 4;
inline constexpr std::uint32_t kInstSize = 22;
inline constexpr std::uint32_t kShdrSize = 46;

void decodePhdr(const unsigned char *bytes, PhdrRecord *rec);
void encodePhdr(const PhdrRecord &rec, unsigned char *bytes);
void decodeInst(const unsigned char *bytes, InstRecord *rec);
void encodeInst(const InstRecord &rec, unsigned char *bytes);
void decodeShdr(const unsigned char *bytes, ShdrRecord *rec);
void encodeShdr(const ShdrRecord &rec, unsigned char *bytes);
void decodeBag(const unsigned char *bytes, BagRecord *rec);
void encodeBag(const BagRecord &rec, unsigned char *bytes);
// Inline: a load decodes every generator of the file.
inline void decodeGen(const unsigned char *bytes, SFGenRec *rec) {
  rec->oper = getU16LE(bytes);
  // On a little-endian host this also puts a range's low byte into amount.range.lo.
  rec->amount.wAmount = getU16LE(bytes + 2);
}
void encodeGen(const SFGenRec &rec, unsigned char *bytes);
void decodeMod(const unsigned char *bytes, SFModRec *rec);
void encodeMod(const SFModRec &rec, unsigned char *bytes);

}  // namespace tarvo
