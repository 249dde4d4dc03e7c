// Sample transfer to device memory.
//
// A sample goes to the manager in chunks of one 32766-byte buffer: a 34-byte header and at most
// 32732 data bytes. A KORVA binding granted interface 0x80003 sends points at the sample's own
// depth (24-bit points as low byte, then the 16-bit word); every other binding sends 16-bit
// points (the upper two bytes of a 24-bit point).
#include "device/transfer.h"

#include <cstring>

#include "device/binding.h"
#include "device/manager_calls.h"
#include "platform/memory.h"
#include "samples/sample_reader.h"

namespace tarvo::device {
namespace {

constexpr std::uint32_t kDataMax = MGR_SAMPLE_CHUNK_DATA_MAX;  // 32732
constexpr std::uint32_t kConversionSize = kDataMax / 2 * 3;    // 3-byte points of one chunk
constexpr std::uint32_t kRoomBias = 0x200000;

bool nativeDepth() {
  const BindingState &s = state();
  return s.mode == kModeKorva && s.grantedVersion == KORVA_DEV_IFACE_V3;
}

// Total and free words of the bound device; both 0 when the manager does not say.
void askMemory(std::uint32_t *total, std::uint32_t *freeWords) {
  BindingState &s = state();
  *total = 0;
  *freeWords = 0;
  if (s.mode == kModeKorva) {
    (void)call(s.devIface->memSize, s.korvaHandle, total, freeWords);
  } else {
    (void)call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_GET_DRAM_SIZE},
               reinterpret_cast<std::uintptr_t>(total),
               reinterpret_cast<std::uintptr_t>(freeWords));
  }
}

// Sends one chunk; the manager's answer.
std::uint32_t sendChunk(std::uint8_t *buffer) {
  BindingState &s = state();
  auto *header = reinterpret_cast<MgrSampleChunk *>(buffer);
  if (s.mode != kModeKorva) {
    return call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_LOAD_SAMPLE},
                reinterpret_cast<std::uintptr_t>(buffer), std::uintptr_t{0});
  }
  if (header->roomChecked == 0) {
    std::uint32_t total = 0;
    std::uint32_t freeWords = 0;
    (void)call(s.devIface->memSize, s.korvaHandle, &total, &freeWords);
    if (static_cast<std::uint64_t>(freeWords) * 2 < header->totalBytes) return MGR_ANSWER_NO_ROOM;
    if (s.grantedVersion >= KORVA_DEV_IFACE_V1 &&
        call(s.devIface->checkRoom, header->totalBytes + kRoomBias) != 0) {
      return MGR_ANSWER_NO_ROOM;
    }
  }
  return call(s.devIface->loadSample, s.korvaHandle, s.attachValue, buffer);
}

void freeHandle(std::uint32_t handle) { (void)freeDeviceSample(handle); }

// Frees the samples chosen by `which`; 662 at the first refusal.
template <class Which>
[[nodiscard]] SFErr freeSamples(SFBank *bank, Which which) {
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s->devHandle == -1 || !which(s)) continue;
    if (releaseSample(s) != SF_OK) return SF_ERR_DRV_FREESMPL;
  }
  return SF_OK;
}

std::uint32_t clearDevice() {
  BindingState &s = state();
  if (s.mode == kModeKorva) return call(s.devIface->clear, s.korvaHandle, s.attachValue);
  return call(s.dispatch, s.dispatchHandle, std::uint32_t{MGR_CLEAR}, std::uintptr_t{0},
              std::uintptr_t{0});
}

bool isRom(const SFSmpl *s) { return (s->shdr.sampleType & kSampleRom) != 0; }

}  // namespace

SFErr transferSample(SFBank *bank, SFSmpl *sample) {
  sample->devHandle = -1;
  auto *buffer = static_cast<std::uint8_t *>(memAlloc(MGR_SAMPLE_CHUNK_SIZE));
  auto *conversion = static_cast<std::uint8_t *>(memAlloc(kConversionSize));
  SampleReader reader{};
  const bool tried = buffer != nullptr && conversion != nullptr;
  SFErr err = SF_ERR_NOMEM;
  if (tried) err = sampleReaderOpen(bank, sample, &reader);
  if (err == SF_OK) {
    const bool native = nativeDepth();
    const std::uint32_t width = native ? reader.width : 2;
    auto *header = reinterpret_cast<MgrSampleChunk *>(buffer);
    std::memset(buffer, 0, sizeof *header);
    header->sampleHandle = kNoHandle;
    header->one20 = 1;
    header->totalBytes = reader.remaining * width;
    header->sampleRate = sample->shdr.sampleRate;
    header->bitsPerPoint = static_cast<std::uint16_t>(width * 8);
    header->one32 = 1;
    std::uint8_t *data = buffer + sizeof *header;
    std::uint32_t remaining = header->totalBytes;
    while (err == SF_OK && remaining >= width) {
      std::uint32_t n = remaining < kDataMax ? remaining : kDataMax;
      n -= n % width;
      const std::uint32_t points = n / width;
      header->byteCount = n + static_cast<std::uint32_t>(sizeof *header);
      if (native || reader.width == 2) {
        err = sampleReaderRead(&reader, points, data);
      } else if (!reader.fromDataFile) {
        err = sampleReaderReadSplit(&reader, points, data, nullptr);
      } else {
        // 24-bit points of a data file sent as 16-bit: their upper two bytes.
        err = sampleReaderRead(&reader, points, conversion);
        for (std::uint32_t i = 0; err == SF_OK && i < points; ++i) {
          const std::size_t at = i;
          data[2 * at] = conversion[3 * at + 1];
          data[2 * at + 1] = conversion[3 * at + 2];
        }
      }
      if (err != SF_OK) break;
      const std::uint32_t answer = sendChunk(buffer);
      if (answer != 0) {
        err = answer == MGR_ANSWER_NOT_SUPPORTED ? SF_ERR_DRV_NOTSUPPORTED
              : answer == MGR_ANSWER_NO_ROOM     ? SF_ERR_DRV_NOROOM
                                                 : SF_ERR_NOMEM;
        break;
      }
      remaining -= n;
    }
    // A refused chunk or a failed read after the first chunk leaves memory in the device that
    // no sample would name: it is given back.
    if (err != SF_OK && header->sampleHandle != kNoHandle) freeHandle(header->sampleHandle);
    if (err == SF_OK) sample->devHandle = static_cast<std::int32_t>(header->sampleHandle);
  }
  if (tried) sampleReaderClose(&reader);  // safe after a failed open
  if (conversion != nullptr) memFree(conversion);
  if (buffer != nullptr) memFree(buffer);
  return err;
}

namespace {

// 3 when the samples this load sends read from a bank source that cannot be opened or is no
// longer the file the bank was loaded from: found before any device memory is freed, so a
// refused load changes nothing. The one source is judged by the first source-file sample to
// send.
[[nodiscard]] SFErr sourceReadable(SFBank *bank) {
  for (SFSmpl *x = bank->smpls; x != nullptr; x = x->next) {
    if (x->devMark != 1 || x->devHandle != -1 || isRom(x) || x->dataFile != nullptr) continue;
    SampleReader reader;
    const SFErr err = sampleReaderOpen(bank, x, &reader);
    sampleReaderClose(&reader);
    return err;
  }
  return SF_OK;
}

}  // namespace

SFErr makeRoomAndLoad(SFBank *bank, std::uint32_t amount) {
  BindingState &s = state();
  if (SFErr err = sourceReadable(bank); err != SF_OK) return err;
  std::uint32_t total = 0;
  std::uint32_t freeWords = 0;
  askMemory(&total, &freeWords);
  if (total < amount) return SF_ERR_DRV_NOROOM;
  if (freeWords >= amount) {
    if (s.mode == kModeKorva && s.grantedVersion >= KORVA_DEV_IFACE_V1 &&
        call(s.devIface->checkRoom, 2 * amount + kRoomBias) != 0) {
      return SF_ERR_DRV_NOROOM;
    }
  } else {
    if (SFErr err = freeSamples(bank, [](const SFSmpl *x) { return x->devMark == 0; });
        err != SF_OK)
      return err;
    const std::uint32_t cleared = clearDevice();
    if (s.mode == kModeKorva && cleared != 0) return SF_ERR_DRV_CLEAR;
    askMemory(&total, &freeWords);
    if (s.mode != kModeKorva && freeWords < amount) return SF_ERR_DRV_NOROOM;
  }
  for (SFSmpl *x = bank->smpls; x != nullptr; x = x->next) {
    if (x->devMark != 1 || x->devHandle != -1 || isRom(x)) continue;
    if (SFErr err = transferSample(bank, x); err != SF_OK) return err;
  }
  return SF_OK;
}

SFErr transferWithRetry(SFBank *bank, SFSmpl *sample) {
  if (isRom(sample)) return SF_OK;
  const SFErr first = transferSample(bank, sample);
  if (first == SF_OK) return SF_OK;
  // Freeing device memory cannot help a sample whose data cannot be opened (a source changed
  // since loading among them): that is refused as it stands, with the device unchanged.
  if (first == SF_ERR_OPEN) return first;
  if (SFErr err = freeSamples(bank, [](const SFSmpl *x) { return !isRom(x); }); err != SF_OK)
    return err;
  const std::uint32_t cleared = clearDevice();
  if (state().mode != kModeKorva && cleared != 0) return SF_ERR_DRV_CLEAR;
  return transferSample(bank, sample);
}

}  // namespace tarvo::device
