// sfOpen: checks the RIFF header and form type of a SoundFont 2 file and makes a bank of it.
#include "engine/registry.h"
#include "fileio/chunk_walk.h"
#include "fileio/load_fault.h"
#include "model/bank.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo/fileio.h"

using namespace tarvo;

namespace {

// The RIFF header or form type could not be read: a file too short to hold them, or a failed
// read.
[[nodiscard]] SFErr headerReadFailed(platform::FileHandle file) {
  std::uint64_t length = 0;
  if (platform::fileLength(file, &length) == 0 && length < kFirstChunkOffset) {
    return FaultNote(TARVO_FAULT_SHORT_HEADER).values(length, kFirstChunkOffset).raise(SF_ERR_READ);
  }
  return SF_ERR_READ;
}

// Reads the RIFF header and form type of the open file into *riffSize.
[[nodiscard]] SFErr checkRiffHeader(platform::FileHandle file, std::uint32_t *riffSize) {
  platform::ChunkHeader header;
  if (platform::fileReadChunkHeader(file, &header) != 0) return headerReadFailed(file);
  if (header.id != fourcc("RIFF")) {
    return FaultNote(TARVO_FAULT_NOT_RIFF).values(header.id, fourcc("RIFF")).raise(SF_ERR_FORMAT);
  }
  std::uint32_t form;
  if (platform::fileReadId(file, &form) != 0) return headerReadFailed(file);
  if (form != fourcc("sfbk") && form != fourcc("SFBK")) {
    return FaultNote(TARVO_FAULT_FORM_TYPE)
        .chunk(fourcc("RIFF"))
        .at(8)
        .values(form, fourcc("sfbk"))
        .raise(SF_ERR_FORMAT);
  }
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
  loadFaultBegin();
  const SFErr err = openBank(path, outBank);
  loadFaultOfOpen() = loadFaultEnd(err);
  return err;
}
