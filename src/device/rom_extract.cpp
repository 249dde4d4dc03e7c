// sfDrvROMExtract: a ROM sample's points copied out of the device by the dispatch manager into
// a new file of ours.
#include <cstdlib>
#include <cstring>

#include "device/binding.h"
#include "device/manager_calls.h"
#include "model/records.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo/device.h"

namespace tarvo::device {
namespace {

[[nodiscard]] SFErr romExtract(const SFSmpl *sample, char **outPath) {
  BindingState &s = state();
  if ((sample->shdr.sampleType & kSampleRom) == 0) return SF_ERR_DRV_NOTSUPPORTED;
  if (s.mode == kModeKorva && isBound()) return SF_ERR_DRV_NOTSUPPORTED;
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  // The name is taken by creating the file empty; the manager writes it by that name.
  char *name = nullptr;
  platform::FileHandle file = platform::kNoFile;
  if (platform::tempFileCreate(&name, &file) != 0) return SF_ERR_CREATE;
  (void)platform::fileClose(&file);
  auto *request = newRecord<MgrRomRequest>();
  const std::size_t length = std::strlen(name);
  if (request == nullptr || length >= sizeof request->path) {
    if (request != nullptr) memFree(request);
    (void)platform::fileRemove(name);
    std::free(name);
    return SF_ERR_NOMEM;
  }
  request->start = sample->shdr.start;
  request->end = sample->shdr.end;
  request->marker = 0xFFFF;
  std::memcpy(request->path, name, length + 1);
  const std::uint32_t answer = call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_ROM_EXTRACT},
                                    reinterpret_cast<std::uintptr_t>(request), std::uintptr_t{0});
  memFree(request);
  if (answer == 0) {
    *outPath = name;
    return SF_OK;
  }
  // A failed extraction leaves no file behind, whatever the manager wrote.
  (void)platform::fileRemove(name);
  std::free(name);
  if (answer == MGR_ANSWER_CREATE) return SF_ERR_CREATE;
  if (answer == MGR_ANSWER_WRITE) return SF_ERR_WRITE;
  return SF_ERR_NOMEM;
}

}  // namespace
}  // namespace tarvo::device

extern "C" SFErr sfDrvROMExtract(SFSmplHandle sample, char **outPath) {
  *outPath = nullptr;
  return tarvo::device::romExtract(sample, outPath);
}
