// Reading a sample's points from wherever they lie: the source file's smpl chunk (with the low
// bytes from sm24 when the file has one), or a separate sample data file. Every reader of
// sample points goes through this one routine.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "platform/files.h"

namespace tarvo {

struct SampleReader {
  SFBank *bank;
  const SFSmpl *sample;
  platform::FileHandle file;  // the handle reads go through
  bool ownsFile;              // opened here (closed by sampleReaderClose) or the bank's srcFile
  bool fromDataFile;
  std::uint32_t width;      // bytes per point handed out: 2 (16-bit) or 3 (24-bit)
  std::uint32_t dataPos;    // file position of the next point's data (16-bit word or packed)
  std::uint32_t lowPos;     // position of the next low byte in sm24 (24-bit source samples)
  std::uint32_t remaining;  // points not yet read: end - start
  std::uint32_t dataLeft;   // of those, points whose words lie in smpl (source-file samples)
  std::uint32_t lowLeft;    // of those, points whose low bytes lie in sm24 (24-bit source)
  unsigned char *scratch;   // heap buffer for the sm24 low bytes while assembling 24-bit points
  bool sourceChanged;       // the open was refused: the bank's source is not the loaded file
};

// Whether the file `file` (a handle on the bank's source) is still the file the bank was loaded
// from, or last saved to: the same file (device and file number), size and modification time.
// A bank without a source path, or whose source was not there when it was named, has nothing
// to compare and passes. Any change counts, a `touch` alone included: the points are read at the
// positions the loaded headers give, which only the loaded file is known to hold.
[[nodiscard]] bool bankSourceIsLoadedFile(const SFBank *bank, platform::FileHandle file);

// Opens the sample's data: a data-file sample's file (3 when it cannot be opened; 2 when its
// 28-byte header cannot be read), or the bank's srcFile, opening srcPath when it is closed (3).
// Every read of a bank's source starts here, so this is where a changed source is refused: when
// the source is no longer the loaded file (bankSourceIsLoadedFile) the result is 3 with
// `sourceChanged` set and nothing is read.
// The width is 3 when the points are 24-bit (sm24 present, or a data file whose header gives
// another bit count than 16), else 2. `remaining` is end - start, or 0 when end lies before
// start. Header positions are untrusted: a source-file sample's points that lie past the smpl
// data read as 0, and low bytes past the sm24 data as 0, so a bank that loads can always be read
// and saved and no other chunk's bytes are taken for points. A data file shorter than dataOffset
// + remaining * width gives 2 here, before anything is read. A ROM sample has no data in the
// bank: 600. A failed open leaves no file open and nothing allocated.
[[nodiscard]] SFErr sampleReaderOpen(SFBank *bank, const SFSmpl *sample, SampleReader *reader);

// Reads the next `points` points (more than `remaining` gives 2) into `out` as little-endian values
// of `width` bytes each (24-bit points as low byte, then the 16-bit word's two bytes). Every read
// starts with a seek to the reader's own positions, so several readers may share one srcFile.
// 2 on a failed or short read or seek, 11 when a scratch buffer cannot be had.
[[nodiscard]] SFErr sampleReaderRead(SampleReader *reader, std::uint32_t points,
                                     unsigned char *out);

// Reads the next `points` points (more than `remaining` gives 2) of a source-file sample as the
// file holds them, without building 3-byte points: the smpl words into `words` (2 bytes each)
// and, when `lows` is not null, one low byte per point into `lows`, from sm24 when the bank has
// one, else zeros. With `lows` null the sm24 bytes are skipped unread. Each part goes in one
// seek and one read, so callers hand over pieces as large as their buffers. 2 on a failed or
// short read or seek; a data-file reader gives 2 as well, its points go through
// sampleReaderRead.
[[nodiscard]] SFErr sampleReaderReadSplit(SampleReader *reader, std::uint32_t points,
                                          unsigned char *words, unsigned char *lows);

// Whether the smpl words of the reader's points lie in its file as they are written to a smpl
// chunk (a source-file sample, or a 16-bit data file), so that sampleReaderCopyWords can copy
// them.
[[nodiscard]] inline bool sampleReaderWordsInFile(const SampleReader *reader) {
  return !reader->fromDataFile || reader->width == 2;
}

// Writes the smpl words of the next `points` points (more than `remaining` gives 2) to `out` at
// its position, copied from the reader's file by fileCopy (through the output's write buffer):
// the bytes sampleReaderReadSplit would hand on for the words, low bytes left out. Words past
// the smpl data are written as zeros. `buffer` (`bufferSize` bytes, at least 2) carries them
// to an output without a write buffer. 2 on a failed read or seek, 4 on a failed write; a reader
// that sampleReaderWordsInFile refuses gives 2.
[[nodiscard]] SFErr sampleReaderCopyWords(SampleReader *reader, std::uint32_t points,
                                          platform::FileHandle out, unsigned char *buffer,
                                          std::uint32_t bufferSize);

// Closes a file opened by sampleReaderOpen and frees the scratch buffer; the bank's srcFile is
// left open. Safe after a failed open.
void sampleReaderClose(SampleReader *reader);

}  // namespace tarvo
