// sfOpen: checks the RIFF header and form type of a SoundFont 2 file and makes a bank of it.
#include "engine/registry.h"
#include "model/bank.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo/fileio.h"

using namespace tarvo;

namespace {

// Reads the RIFF header and form type of the open file into *riffSize.
[[nodiscard]] SFErr checkRiffHeader(platform::FileHandle file, std::uint32_t *riffSize) {
  platform::ChunkHeader header;
  if (platform::fileReadChunkHeader(file, &header) != 0) return SF_ERR_READ;
  if (header.id != fourcc("RIFF")) return SF_ERR_FORMAT;
  std::uint32_t form;
  if (platform::fileReadId(file, &form) != 0) return SF_ERR_READ;
  if (form != fourcc("sfbk") && form != fourcc("SFBK")) return SF_ERR_FORMAT;
  *riffSize = header.size;
  return SF_OK;
}

[[nodiscard]] SFErr openBank(const char *path, SFBank **out) {
  SFBank *bank = bankAlloc();
  if (bank == nullptr) return SF_ERR_NOMEM;
  SFErr err = platform::fileOpenRead(path, &bank->srcFile) == 0 ? SF_OK : SF_ERR_OPEN;
  if (err == SF_OK) err = checkRiffHeader(bank->srcFile, &bank->riffSize);
  // The file as found now: a later save refuses a source that has changed since.
  if (err == SF_OK && platform::fileStampOf(bank->srcFile, &bank->srcStamp) != 0) err = SF_ERR_OPEN;
  if (err == SF_OK) {
    bank->srcPath = heapStrDup(path);
    if (bank->srcPath == nullptr) err = SF_ERR_NOMEM;
  }
  if (err == SF_OK) err = registryAdd(bank);
  if (err != SF_OK) {
    bankFree(bank);  // closes the file and frees the path
    return err;
  }
  *out = bank;
  return SF_OK;
}

}  // namespace

extern "C" SFErr sfOpen(const char *path, SFBankHandle *outBank) {
  *outBank = nullptr;
  return openBank(path, outBank);
}
