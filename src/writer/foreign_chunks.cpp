// Copying foreign chunks back from the source file.
#include "platform/files.h"
#include "platform/memory.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {
constexpr std::uint32_t kCopyPiece = 65536;
}  // namespace

SFErr copyForeignChunks(SFBank *bank, const SFChunkRef *refs) {
  if (refs == nullptr) return SF_OK;
  auto *buffer = static_cast<unsigned char *>(memAlloc(kCopyPiece));
  if (buffer == nullptr) return SF_ERR_NOMEM;
  SFErr err = SF_OK;
  for (const SFChunkRef *ref = refs; ref != nullptr && err == SF_OK; ref = ref->next) {
    if (bank->srcFile == platform::kNoFile || platform::fileSeek(bank->srcFile, ref->offset) != 0) {
      err = SF_ERR_READ;
      break;
    }
    if (platform::fileWriteChunkHeader(bank->dstFile, {ref->id, ref->size}) != 0) {
      err = SF_ERR_WRITE;
      break;
    }
    for (std::uint32_t left = ref->size; left > 0;) {
      const std::uint32_t piece = left < kCopyPiece ? left : kCopyPiece;
      if (platform::fileRead(bank->srcFile, buffer, piece) != 0) {
        err = SF_ERR_READ;
        break;
      }
      left -= piece;
      // Pieces are even except the last, so padding each piece pads the chunk once.
      if (writePadded(bank->dstFile, buffer, piece) != SF_OK) {
        err = SF_ERR_WRITE;
        break;
      }
    }
  }
  memFree(buffer);
  return err;
}

}  // namespace tarvo
