// sfSmplGetDataSize, sfSmplGetData and sfSmplSetData: the header items of a sample.
#include "model/sample_items.h"

#include <cstring>

#include "model/display_name.h"
#include "model/lookup.h"
#include "model/name_index.h"
#include "model/records.h"
#include "model/sample_links.h"
#include "tarvo/samples.h"

using namespace tarvo;

namespace {

unsigned char *fieldOf(SFSmpl *sample, const SampleItemField &field) {
  return reinterpret_cast<unsigned char *>(&sample->shdr) + field.offset;
}

// 606 when `name` equals the display name of a sample of the bank, or when one of them cannot
// be formed (the name could then clash with it unseen).
[[nodiscard]] SFErr checkNameFree(SFBank *bank, const char name[kNameSize]) {
  return renameNameInUse<SmplShownNameKey>(bank, name) ? SF_ERR_SMPL_NAME_USED : SF_OK;
}

}  // namespace

extern "C" SFErr sfSmplGetDataSize(SFSmplHandle /*sample*/, uint32_t item, uint32_t *outSize) {
  *outSize = sampleItemSize(item);
  return *outSize != 0 ? SF_OK : SF_ERR_SMPL_ITEM;
}

extern "C" SFErr sfSmplGetData(SFSmplHandle sample, uint32_t item, uint32_t size, void *buffer) {
  const SampleItemField field = sampleItemField(item);
  if (field.size == 0) return SF_ERR_SMPL_ITEM;
  if (size < field.size) {
    if (item == kItemName && size > 0) static_cast<char *>(buffer)[0] = '\0';
    return SF_ERR_BUFFER_SMALL;
  }
  if (item == kItemName) {
    // The stored name stands when the display name cannot be formed.
    (void)formDisplayName(sample->shdr.name, sample->copyNum, static_cast<char *>(buffer));
    return SF_OK;
  }
  std::memcpy(buffer, fieldOf(sample, field), field.size);
  return SF_OK;
}

extern "C" SFErr sfSmplSetData(SFBankHandle bank, SFSmplHandle sample, uint32_t item,
                               const void *value) {
  const SampleItemField field = sampleItemField(item);
  if (field.size == 0) return SF_ERR_SMPL_ITEM;
  if (item == kItemName) {
    const char *name = static_cast<const char *>(value);
    if (SFErr err = checkNameFree(bank, name); err != SF_OK) return err;
    sampleKeysChanging(bank, sample);
    std::memcpy(sample->shdr.name, name, kNameSize);
    sample->copyNum = 0;
    sampleKeysChanged(bank, sample);
    return SF_OK;
  }
  std::memcpy(fieldOf(sample, field), value, field.size);
  return SF_OK;
}
