// The INFO list of a written bank.
#include <initializer_list>

#include "model/info_items.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {

[[nodiscard]] SFErr writeVersion(SFBank *bank, std::uint32_t id, const SFVersion &version) {
  unsigned char bytes[4];
  putU16LE(bytes, version.major);
  putU16LE(bytes + 2, version.minor);
  if (platform::fileWriteChunkHeader(bank->dstFile, {id, 4}) != 0) return SF_ERR_WRITE;
  return platform::fileWrite(bank->dstFile, bytes, 4) == 0 ? SF_OK : SF_ERR_WRITE;
}

bool present(const SFBank *bank, int slot) { return bank->info[slot].text != nullptr; }

[[nodiscard]] SFErr writeText(SFBank *bank, int slot) {
  const SFInfoItem &item = bank->info[slot];
  return chunkWriteText(bank, infoSlotId(slot), item.text, item.text != nullptr ? item.length : 0);
}

}  // namespace

SFErr writeInfoList(SFBank *bank) {
  if (SFErr err = chunkOpen(bank, fourcc("LIST"), fourcc("INFO")); err != SF_OK) return err;
  if (SFErr err = writeVersion(bank, fourcc("ifil"), bank->ifil); err != SF_OK) return err;
  // INAM is required: an absent name is written empty.
  if (SFErr err = writeText(bank, kInfoINAM); err != SF_OK) return err;
  if (present(bank, kInfoISNG)) {
    if (SFErr err = writeText(bank, kInfoISNG); err != SF_OK) return err;
  }
  // irom and iver describe the ROM that the bank's ROM samples need: without either there is
  // nothing to say.
  if (bank->lastRomSmpl != nullptr && present(bank, kInfoIROM)) {
    if (SFErr err = writeText(bank, kInfoIROM); err != SF_OK) return err;
    if (SFErr err = writeVersion(bank, fourcc("iver"), bank->iver); err != SF_OK) return err;
  }
  for (int slot : {kInfoIPRD, kInfoIENG, kInfoISFT, kInfoICRD, kInfoICMT, kInfoICOP}) {
    if (!present(bank, slot)) continue;
    if (SFErr err = writeText(bank, slot); err != SF_OK) return err;
  }
  if (SFErr err = copyForeignChunks(bank, bank->infoExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

}  // namespace tarvo
