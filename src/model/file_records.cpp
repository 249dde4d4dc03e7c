// The pdta records read from and written to their little-endian file bytes.
#include "model/file_records.h"

#include <cstring>

#include "platform/byte_order.h"

namespace tarvo {

// Moves pdta records field by field between packed little-endian bytes and structs, so neither the
// host's byte order nor struct padding reaches the file. The fixed offsets follow the packed
// layout, where a 32-bit field can sit unaligned, as library does at byte 26. A decoder and its
// encoder repeat the same offsets and have to change together. No function checks a length: the
// caller provides a buffer of at least one whole record.
void decodePhdr(const unsigned char *b, PhdrRecord *r) {
  std::memcpy(r->name, b, 20);
  r->preset = getU16LE(b + 20);
  r->bank = getU16LE(b + 22);
  r->bagIndex = getU16LE(b + 24);
  r->library = getU32LE(b + 26);
  r->genre = getU32LE(b + 30);
  r->morphology = getU32LE(b + 34);
}

void encodePhdr(const PhdrRecord &r, unsigned char *b) {
  // All 20 bytes are copied, not just those up to a zero, so a full-length name survives.
  std::memcpy(b, r.name, 20);
  putU16LE(b + 20, r.preset);
  putU16LE(b + 22, r.bank);
  putU16LE(b + 24, r.bagIndex);
  putU32LE(b + 26, r.library);
  putU32LE(b + 30, r.genre);
  putU32LE(b + 34, r.morphology);
}

void decodeInst(const unsigned char *b, InstRecord *r) {
  std::memcpy(r->name, b, 20);
  r->bagIndex = getU16LE(b + 20);
}

void encodeInst(const InstRecord &r, unsigned char *b) {
  std::memcpy(b, r.name, 20);
  putU16LE(b + 20, r.bagIndex);
}

void decodeShdr(const unsigned char *b, ShdrRecord *r) {
  std::memcpy(r->name, b, 20);
  r->start = getU32LE(b + 20);
  r->end = getU32LE(b + 24);
  r->loopStart = getU32LE(b + 28);
  r->loopEnd = getU32LE(b + 32);
  r->sampleRate = getU32LE(b + 36);
  r->originalPitch = b[40];
  // The file byte is signed: 0xFE becomes -2 here, not 254.
  r->pitchCorrection = static_cast<std::int8_t>(b[41]);
  r->sampleLink = getU16LE(b + 42);
  r->sampleType = getU16LE(b + 44);
}

void encodeShdr(const ShdrRecord &r, unsigned char *b) {
  std::memcpy(b, r.name, 20);
  putU32LE(b + 20, r.start);
  putU32LE(b + 24, r.end);
  putU32LE(b + 28, r.loopStart);
  putU32LE(b + 32, r.loopEnd);
  putU32LE(b + 36, r.sampleRate);
  b[40] = r.originalPitch;
  b[41] = static_cast<unsigned char>(r.pitchCorrection);
  putU16LE(b + 42, r.sampleLink);
  putU16LE(b + 44, r.sampleType);
}

void decodeBag(const unsigned char *b, BagRecord *r) {
  r->genIndex = getU16LE(b);
  r->modIndex = getU16LE(b + 2);
}

void encodeBag(const BagRecord &r, unsigned char *b) {
  putU16LE(b, r.genIndex);
  putU16LE(b + 2, r.modIndex);
}

void encodeGen(const SFGenRec &r, unsigned char *b) {
  putU16LE(b, r.oper);
  // A range goes out through the same word: on a little-endian host lo 36 and hi 60 form 0x3C24,
  // written as bytes 0x24, 0x3C.
  putU16LE(b + 2, r.amount.wAmount);
}

void decodeMod(const unsigned char *b, SFModRec *r) {
  r->srcOper = getU16LE(b);
  r->destOper = getU16LE(b + 2);
  // The word is read unsigned and then taken as signed: 0xF6A0 becomes -2400.
  r->amount = static_cast<std::int16_t>(getU16LE(b + 4));
  r->amtSrcOper = getU16LE(b + 6);
  r->transOper = getU16LE(b + 8);
}

void encodeMod(const SFModRec &r, unsigned char *b) {
  putU16LE(b, r.srcOper);
  putU16LE(b + 2, r.destOper);
  putU16LE(b + 4, static_cast<std::uint16_t>(r.amount));
  putU16LE(b + 6, r.amtSrcOper);
  putU16LE(b + 8, r.transOper);
}

}  // namespace tarvo
