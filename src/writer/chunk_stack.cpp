// Opening and closing the chunks of the file being written.
#include "writer/chunk_stack.h"

#include "platform/files.h"

namespace tarvo {
namespace {
// Measures chunks by file position: opening stores where a header begins, and closing subtracts
// that from the current position and rewrites the header in place. Both work on the top entry of
// arrays kept in the bank, so chunks close in the reverse of their opening order. Text chunks
// bypass the stack because their size is known beforehand.
constexpr std::uint32_t kStackSize = 4;
}  // namespace

SFErr chunkOpen(SFBank *bank, std::uint32_t id, std::uint32_t formType) {
  if (bank->chunkDepth >= kStackSize) return SF_ERR_WRITE;
  std::uint32_t start = 0;
  if (platform::fileTell(bank->dstFile, &start) != 0) return SF_ERR_WRITE;
  const std::uint32_t depth = bank->chunkDepth;
  bank->chunkHeads[depth] = SFChunkHead{id, 0};
  bank->chunkStarts[depth] = start;
  if (platform::fileWriteChunkHeader(bank->dstFile, platform::ChunkHeader{id, 0}) != 0) {
    return SF_ERR_WRITE;
  }
  if (formType != 0 && platform::fileWriteU32(bank->dstFile, formType) != 0) return SF_ERR_WRITE;
  // The depth rises only after the writes have succeeded, so a failed open leaves no entry for
  // chunkClose to patch.
  bank->chunkDepth = depth + 1;
  return SF_OK;
}

SFErr chunkClose(SFBank *bank) {
  if (bank->chunkDepth == 0) return SF_ERR_WRITE;
  const std::uint32_t depth = bank->chunkDepth - 1;
  std::uint32_t end = 0;
  if (platform::fileTell(bank->dstFile, &end) != 0) return SF_ERR_WRITE;
  const std::uint32_t start = bank->chunkStarts[depth];
  SFChunkHead &head = bank->chunkHeads[depth];
  // The size leaves out the 8 header bytes but includes a form type: start 12 and end 40 give 20.
  head.size = end - start - 8;
  if (platform::fileSeek(bank->dstFile, start) != 0) return SF_ERR_WRITE;
  if (platform::fileWriteChunkHeader(bank->dstFile, platform::ChunkHeader{head.id, head.size}) !=
      0) {
    return SF_ERR_WRITE;
  }
  // Without this return to the end, the next write would land on the chunk's own contents.
  if (platform::fileSeek(bank->dstFile, end) != 0) return SF_ERR_WRITE;
  bank->chunkDepth = depth;
  return SF_OK;
}

SFErr chunkWriteText(SFBank *bank, std::uint32_t id, const void *bytes, std::uint32_t length) {
  const std::uint32_t size = length + (length & 1u);
  if (platform::fileWriteChunkHeader(bank->dstFile, platform::ChunkHeader{id, size}) != 0) {
    return SF_ERR_WRITE;
  }
  return writePadded(bank->dstFile, bytes, length);
}

SFErr writePadded(std::int32_t file, const void *bytes, std::uint32_t length) {
  if (length != 0 && platform::fileWrite(file, bytes, length) != 0) return SF_ERR_WRITE;
  const unsigned char zero = 0;
  if ((length & 1u) != 0 && platform::fileWrite(file, &zero, 1) != 0) return SF_ERR_WRITE;
  return SF_OK;
}

}  // namespace tarvo
