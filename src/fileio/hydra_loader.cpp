// sfLoadFile: walks the RIFF form of an opened bank, reads its INFO list (unless sfLoadInfo did),
// notes where the sample data lies in sdta, and reads and links the pdta records. Sample data
// itself is never read here.
#include "fileio/chunk_walk.h"
#include "fileio/foreign_chunks.h"
#include "fileio/hydra_build.h"
#include "fileio/info_reader.h"
#include "fileio/load_fault.h"
#include "fileio/record_chunks.h"
#include "fileio/version_upgrade.h"
#include "model/device_calls.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "tarvo/fileio.h"

namespace tarvo {
namespace {

// The state of one load: the temporary record lists, the pdta list read whole or the one record
// buffer through which it is read from the file, all freed at the single exit of hydraLoad.
struct Load {
  SFBank *bank;
  HydraLists lists;
  unsigned char *buffer = nullptr;
  unsigned char *held = nullptr;  // the pdta list read whole (its generators may lie in it)
  bool infoSeen = false;
  bool sdtaSeen = false;
};

[[nodiscard]] SFErr readSdta(Load *load, const ChunkInfo &list) {
  SFBank *bank = load->bank;
  ChunkWalk walk;
  SFErr err = listWalk(bank->srcFile, list, &walk);
  walk.container = fourcc("sdta");
  while (err == SF_OK) {
    ChunkInfo chunk;
    bool done;
    err = chunkWalkNext(&walk, &chunk, &done);
    if (err != SF_OK || done) break;
    if (chunk.id == fourcc("smpl")) {
      bank->smplOffset = static_cast<std::uint32_t>(chunk.dataOffset);
      bank->smplSize = chunk.size;
    } else if (chunk.id == fourcc("sm24")) {
      bank->sm24Offset = static_cast<std::uint32_t>(chunk.dataOffset);
      bank->sm24Size = chunk.size;
    } else {
      err = foreignChunkKeep(&bank->sdtaExtra, chunk);
    }
    if (err == SF_OK) err = chunkWalkSeekNext(walk);
  }
  return err;
}

[[nodiscard]] SFErr readPdta(Load *load, const ChunkInfo &list) {
  SFBank *bank = load->bank;
  // A second pdta list is walked in the file: the first one's generators may lie in its block.
  ChunkWalk walk;
  SFErr err = load->held == nullptr ? listWalkHeld(bank->srcFile, list, &walk, &load->held)
                                    : listWalk(bank->srcFile, list, &walk);
  if (err == SF_OK && walk.window == nullptr && load->buffer == nullptr) {
    load->buffer = static_cast<unsigned char *>(memAlloc(kRecordBufferSize));
    if (load->buffer == nullptr) err = SF_ERR_NOMEM;
  }
  walk.container = fourcc("pdta");
  while (err == SF_OK) {
    ChunkInfo chunk;
    bool done;
    err = chunkWalkNext(&walk, &chunk, &done);
    if (err != SF_OK || done) break;
    bool isRecordChunk;
    err = recordChunkRead(walk, chunk, load->buffer, &load->lists, &isRecordChunk);
    if (err == SF_OK && !isRecordChunk) err = foreignChunkKeep(&bank->pdtaExtra, chunk);
    if (err == SF_OK) err = chunkWalkSeekNext(walk);
  }
  if (err == SF_OK) err = hydraBuild(bank, &load->lists);
  return err;
}

[[nodiscard]] SFErr readList(Load *load, const ChunkInfo &list) {
  SFBank *bank = load->bank;
  std::uint32_t type;
  if (platform::fileReadId(bank->srcFile, &type) != 0) return SF_ERR_READ;
  if (type == fourcc("INFO")) {
    load->infoSeen = true;
    if (bank->infoLoaded == 1) return SF_OK;
    return infoListRead(bank, list);
  }
  if (type == fourcc("sdta")) {
    load->sdtaSeen = true;
    return readSdta(load, list);
  }
  if (type == fourcc("pdta")) return readPdta(load, list);
  return SF_OK;  // a list of another kind is skipped and not kept
}

[[nodiscard]] SFErr walkForm(Load *load) {
  SFBank *bank = load->bank;
  std::uint64_t length = 0;
  if (platform::fileLength(bank->srcFile, &length) != 0) return SF_ERR_READ;
  if (seekTo(bank->srcFile, kFirstChunkOffset) != SF_OK) return SF_ERR_READ;
  loadFaultFormEnd(std::uint64_t{bank->riffSize} + 8);
  ChunkWalk walk = riffWalk(bank->srcFile, bank->riffSize, length);
  for (;;) {
    ChunkInfo chunk;
    bool done;
    SFErr err = chunkWalkNext(&walk, &chunk, &done);
    if (err != SF_OK) return err;
    if (done) return SF_OK;
    if (chunk.id == fourcc("LIST")) {
      err = readList(load, chunk);
    } else {
      err = foreignChunkKeep(&bank->riffExtra, chunk);
    }
    if (err == SF_OK) err = chunkWalkSeekNext(walk);
    if (err != SF_OK) return err;
  }
}

// Only a version 2.04 file holds 24-bit data: the sm24 chunk of any other version means
// nothing and is not read, so its samples are 16-bit for every reader, as their bit size says.
// The same holds when the samples were made 16-bit because the version was not known yet when
// pdta was read (an INFO list after pdta).
void keep24BitDataOf204Only(SFBank *bank) {
  bool deep = bank->ifil.major == 2 && bank->ifil.minor == 4 && bank->sm24Offset != 0;
  for (const SFSmpl *s = bank->smpls; s != nullptr && deep; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) == 0 && s->bitSize != 24) deep = false;
  }
  if (deep) return;
  bank->sm24Offset = 0;
  bank->sm24Size = 0;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if ((s->shdr.sampleType & kSampleRom) == 0) s->bitSize = 16;
  }
}

[[nodiscard]] SFErr hydraLoad(SFBank *bank) {
  Load load{bank, {}};
  SFErr err = walkForm(&load);
  hydraListsFree(&load.lists);
  if (load.buffer != nullptr) memFree(load.buffer);
  if (load.held != nullptr) memFree(load.held);
  if (err != SF_OK) return err;
  if (!load.infoSeen || !load.sdtaSeen) {
    return FaultNote(load.infoSeen ? TARVO_FAULT_NO_SDTA : TARVO_FAULT_NO_INFO)
        .chunk(fourcc("RIFF"))
        .raise(SF_ERR_FORMAT);
  }
  keep24BitDataOf204Only(bank);
  // Normalisation: a 2.00 bank is brought up to 2.01. Its result does not decide the load: a
  // bank whose upgrade could not finish stays 2.00, and a save as 2.01 completes it. Then the
  // bound device's sound-engine name is recorded; its result is not reported either.
  (void)upgradeVersion(bank);
  (void)deviceStampSoundEngine(bank);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo

extern "C" SFErr sfLoadFile(SFBankHandle bank) {
  tarvo::loadFaultBegin();
  const SFErr err = tarvo::hydraLoad(bank);
  bank->loadFault = tarvo::loadFaultEnd(err);
  return err;
}
