// The writer's stack of open chunks, kept in the bank (chunkDepth, chunkHeads, chunkStarts):
// a chunk is opened with a provisional header and closed by patching its size once its end is
// known. Everything here writes to the bank's dstFile.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace tarvo {

// Notes the current position as the chunk's start and writes its header (size 0 for now) and,
// when formType is not 0, the list's form type. 4 when writing or asking the position fails.
[[nodiscard]] SFErr chunkOpen(SFBank *bank, std::uint32_t id, std::uint32_t formType);
// Sets the innermost open chunk's size to everything written since its header, rewrites the
// header and returns to the end. 4 when writing or positioning fails.
[[nodiscard]] SFErr chunkClose(SFBank *bank);
// Writes the bytes and, when their count is odd, one zero byte; unlike the file layer's padded
// write, a failed pad byte is a failure too (a lost pad byte shifts every chunk after it).
// 4 on failure.
[[nodiscard]] SFErr writePadded(std::int32_t file, const void *bytes, std::uint32_t length);
// A whole chunk: header with `length` rounded up to even, then the bytes, padded. 4 on failure.
[[nodiscard]] SFErr chunkWriteText(SFBank *bank, std::uint32_t id, const void *bytes,
                                   std::uint32_t length);

}  // namespace tarvo
