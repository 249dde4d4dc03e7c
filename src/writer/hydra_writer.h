// The writer of a bank's RIFF form: the INFO, sdta and pdta lists and the foreign chunks kept
// from the source file. Everything is written to the bank's dstFile, which the save pipeline
// creates and closes; the RIFF chunk itself is opened and closed there too.
#pragma once

#include "model/records.h"

namespace tarvo {

// ifil, INAM (always), isng, irom and iver (only with ROM samples and an irom item), IPRD, IENG,
// ISFT, ICRD, ICMT, ICOP, then infoExtra.
[[nodiscard]] SFErr writeInfoList(SFBank *bank);
// smpl (the points of every RAM sample in list order, each followed by 46 zero points), sm24
// for version 2.04 and later, then sdtaExtra. Sets every sample's writtenStart.
[[nodiscard]] SFErr writeSdtaList(SFBank *bank);
// The nine hydra chunks with indices from list positions, then pdtaExtra. Sets the instruments'
// and samples' index, the bag indices and bag records.
[[nodiscard]] SFErr writePdtaList(SFBank *bank);
// Copies the referenced chunks from srcFile, in list order: each keeps its recorded size, and
// an odd size is followed by a zero byte that the size does not count. 2 for a failed read or
// seek of the source, 4 for a failed write.
[[nodiscard]] SFErr copyForeignChunks(SFBank *bank, const SFChunkRef *refs);

// A sample's header as the shdr chunk holds it once its data starts at writtenStart: a RAM
// sample's positions move with its data (loop points by unsigned arithmetic as it falls out),
// and a sample whose end lies before its start, which has no points to write, ends where it
// starts. ROM samples keep their positions.
ShdrRecord writtenPositions(const SFSmpl *sample);

// Bytes that a foreign chunk takes in a written file: header, data and pad byte.
inline std::uint64_t foreignChunkSpan(std::uint32_t size) {
  return 8 + std::uint64_t{size} + (size & 1u);
}

}  // namespace tarvo
