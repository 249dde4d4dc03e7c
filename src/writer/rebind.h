// Re-binding a bank to the file a save has just written: its samples then read their points
// from the new file, and its foreign-chunk references point into it. Reading the new file and
// changing the bank are separate steps, so that a failed read leaves the bank as it was.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "platform/files.h"

namespace tarvo {

// Where the parts of a written file lie, as read back from it.
struct WrittenLayout {
  std::uint32_t riffSize;
  std::uint32_t smplOffset;
  std::uint32_t smplSize;
  std::uint32_t sm24Offset;  // 0 without sm24
  std::uint32_t sm24Size;
  std::uint32_t foreignStart[4];  // header offset of the first foreign chunk of INFO, sdta,
                                  // pdta and the RIFF form (0 when the list has none)
};

// Opens the written file and reads its layout back: the smpl and sm24 data, every sample header
// (which must hold the positions the writer gave the bank's samples) and the foreign chunks
// (which must be the bank's, in list order). 3 when the file cannot be opened, 50 when it cannot
// be read or does not hold what was written. On success *file is the open file.
[[nodiscard]] SFErr readWrittenLayout(const SFBank *bank, const char *path,
                                      platform::FileHandle *file, WrittenLayout *layout);

// Binds the bank to the written file (srcFile must be closed): srcPath becomes `path` (a heap
// string that the bank takes over), srcFile `file` (may be -1: later reads open the path), the
// sample positions those written, sample data files are dropped, every RAM sample's bit size is
// that of the new data, the foreign chunks refer to their copies (in the reverse of their new
// file order, as loading the file would list them). Then the bank's sample data files are
// deleted. Cannot fail.
void bindToWritten(SFBank *bank, char *path, platform::FileHandle file,
                   const WrittenLayout &layout);

}  // namespace tarvo
