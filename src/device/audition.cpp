// Audition on the bound device: notes, controllers, pitch bend, channel pressure and the play of
// a single sample. A dispatch binding hands each call to the manager as one message with packed
// MIDI data (first value in the low 16 bits, second in the high 16 bits). A KORVA binding turns
// the same messages into MIDI short messages on channel 1 itself: through the device table's
// MIDI slot from interface 0x80002, else on the audition port opened at binding.
#include <cstring>

#include "device/binding.h"
#include "device/download.h"
#include "device/manager_calls.h"
#include "device/transfer.h"
#include "model/bank.h"
#include "platform/memory.h"
#include "tarvo/device.h"
#include "tarvo/edit.h"

namespace tarvo::device {
namespace {

constexpr std::uint32_t kKindRam = 0;
constexpr std::uint32_t kKindRom = 1;
constexpr std::uint32_t kKindStop = 0xFFFFFFFF;
constexpr std::uint32_t kMaxData = 127;
constexpr std::uint32_t kMinLoop = 32;  // points a played loop must span at least
constexpr std::uint16_t kGenSampleModes = 54;
constexpr std::uint32_t kBankSelect126 = 0x7E00B0;  // controller 0 = 126, channel 1
constexpr std::uint32_t kProgram0 = 0xC0;           // program change to 0, channel 1
constexpr std::uint32_t kNoteOn = 0x90;
constexpr std::uint32_t kController = 0xB0;
constexpr std::uint32_t kPitchBend = 0xE0;
constexpr std::uint32_t kChnPressure = 0xD0;

std::uint32_t pack(std::uint32_t first, std::uint32_t second) { return first + 65536 * second; }

std::uint32_t shortMsg(std::uint32_t status, std::uint32_t d1, std::uint32_t d2) {
  return status | (d1 & 0xFF) << 8 | (d2 & 0xFF) << 16;
}

void sendShort(std::uint32_t message) {
  BindingState &s = state();
  if (s.grantedVersion != kNoHandle && s.grantedVersion >= KORVA_DEV_IFACE_V2) {
    (void)call(s.devIface->midiShortMsg, s.korvaHandle, message);
  } else if (s.auditionPort != nullptr) {
    (void)platform::midiOutShortMsg(s.auditionPort, message);
  }
}

// The note a play record sounds in a KORVA binding: the sample's original pitch moved by the
// record's offset in whole semitones (toward zero); outside 0-127 it is 127.
std::uint32_t playNote(const SFSmpl *sample, const MgrPlayRecord *record) {
  const std::int64_t note =
      std::int64_t{sample->shdr.originalPitch} + std::int64_t{record->pitchOffset} / 100;
  return note < 0 || note > kMaxData ? kMaxData : static_cast<std::uint32_t>(note);
}

// The short messages of one MIDI message in a KORVA binding.
[[nodiscard]] std::uint32_t translate(std::uint32_t message, std::uint32_t param1) {
  const std::uint32_t d1 = param1 & 0xFF;
  const std::uint32_t d2 = param1 >> 16 & 0xFF;
  switch (message) {
    case MGR_NOTE_ON:
      sendShort(kBankSelect126);
      sendShort(kProgram0);
      sendShort(shortMsg(kNoteOn, d1, d2));
      return 0;
    case MGR_NOTE_OFF:
      sendShort(shortMsg(kNoteOn, d1, 0));
      return 0;
    case MGR_CONTROLLER:
      sendShort(shortMsg(kController, d1, d2));
      return 0;
    case MGR_PITCH_BEND:
      sendShort(shortMsg(kPitchBend, d1, d2));
      return 0;
    case MGR_CHN_PRESSURE:
      sendShort(shortMsg(kChnPressure, d1, 0));
      return 0;
    default:
      return 1;
  }
}

// The short messages of a play record in a KORVA binding. Only a record of an unknown kind
// fails.
[[nodiscard]] std::uint32_t translatePlay(const MgrPlayRecord *record, const SFSmpl *sample) {
  const std::uint32_t note = playNote(sample, record);
  if (record->kind == kKindRam || record->kind == kKindRom) {
    sendShort(kBankSelect126);
    sendShort(kProgram0);
    sendShort(shortMsg(kNoteOn, note, kMaxData));
    return 0;
  }
  if (record->kind == kKindStop) {
    sendShort(shortMsg(kNoteOn, note, 0));
    return 0;
  }
  return 1;
}

// One MIDI message to the bound device: to the manager in a dispatch binding, else translated.
[[nodiscard]] std::uint32_t send(std::uint32_t message, std::uint32_t param1) {
  BindingState &s = state();
  if (s.mode == kModeKorva) return translate(message, param1);
  return call(s.dispatch, s.dispatchHandle, message, std::uintptr_t{param1}, std::uintptr_t{0});
}

// A play record to the bound device, as send() does for MIDI messages.
[[nodiscard]] std::uint32_t sendPlay(const MgrPlayRecord *record, const SFSmpl *sample) {
  BindingState &s = state();
  if (s.mode == kModeKorva) return translatePlay(record, sample);
  return call(s.dispatch, s.dispatchHandle, MGR_PLAY_SAMPLE,
              reinterpret_cast<std::uintptr_t>(record), std::uintptr_t{0});
}

[[nodiscard]] SFErr sendMidi(std::uint32_t message, std::uint32_t param1, SFErr refused) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (send(message, param1) != 0) return refused;
  return SF_OK;
}

bool inBank(const SFBank *bank, const SFSmpl *sample) {
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s == sample) return true;
  }
  return false;
}

bool isRomSample(const SFSmpl *s) { return (s->shdr.sampleType & kSampleRom) != 0; }

// A KORVA binding plays a sample as a one-split instrument: the split spans every key and
// velocity; a loop sets sampleModes 1 and, for the download only, the sample's points become
// the played ones (start 0, end its length, the loop as given). The split and its generator
// are gone again afterwards. 11 when the generator cannot be set.
[[nodiscard]] SFErr korvaPlay(SFBank *bank, SFSmpl *sample, const MgrPlayRecord *record) {
  SFSplit split;
  zoneInit(&split, sample);
  const bool looped = record->loopStart != record->loopEnd;
  SFErr err = SF_OK;
  if (looped) {
    SFGenRec mode{};
    mode.oper = kGenSampleModes;
    mode.amount.wAmount = 1;  // continuous loop
    err = sfSplitSetGen(&split, &mode);
  }
  if (err == SF_OK) {
    const ShdrRecord kept = sample->shdr;
    if (looped) {
      sample->shdr.loopStart = record->loopStart;
      sample->shdr.loopEnd = record->loopEnd;
      sample->shdr.end = kept.end - kept.start;
      sample->shdr.start = 0;
    }
    (void)sfDrvLoadInstrZone(bank, &split);
    sample->shdr.start = kept.start;
    sample->shdr.end = kept.end;
    sample->shdr.loopStart = kept.loopStart;
    sample->shdr.loopEnd = kept.loopEnd;
  }
  zoneFreeContents(&split);
  return err;
}

[[nodiscard]] SFErr playSample(SFBank *bank, SFSmpl *sample, std::uint32_t loopStart,
                               std::uint32_t loopEnd, std::int32_t pitchOffset, void **outPlay) {
  *outPlay = nullptr;
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (bank == nullptr || sample == nullptr || !inBank(bank, sample)) return SF_ERR_SMPL_NOT_FOUND;
  if (sample->devHandle == -1 && sample->shdr.start == sample->shdr.end)
    return SF_ERR_SMPL_NOT_FOUND;
  const bool rom = isRomSample(sample);
  if (rom) {
    if (!romCheck(bank)) return SF_ERR_DRV_ROM;
  } else if ((loopStart != 0 || loopEnd != 0) &&
             std::uint64_t{loopStart} + kMinLoop > std::uint64_t{loopEnd}) {
    return SF_ERR_SMPL_POINTS;
  }
  auto *record = static_cast<MgrPlayRecord *>(memAlloc(sizeof(MgrPlayRecord)));
  if (record == nullptr) return SF_ERR_NOMEM;
  std::memset(record, 0, sizeof *record);
  if (!rom && sample->devHandle == -1) {
    if (SFErr err = transferWithRetry(bank, sample); err != SF_OK) {
      memFree(record);
      return err;
    }
  }
  record->kind = rom ? kKindRom : kKindRam;
  record->sampleHandle = static_cast<std::uint32_t>(sample->devHandle);
  record->pitchOffset = pitchOffset;
  if (!rom) {
    record->loopStart = loopStart;
    record->loopEnd = loopEnd;
  } else {
    record->romStart = sample->shdr.start;
    record->romEnd = sample->shdr.end;
    if (loopStart != 0 || loopEnd != 0) {
      record->loopStart = sample->shdr.loopStart;
      record->loopEnd = sample->shdr.loopEnd;
    }
  }
  if (state().mode == kModeKorva) {
    if (SFErr err = korvaPlay(bank, sample, record); err != SF_OK) {
      memFree(record);
      return err;
    }
  }
  const std::uint32_t rc = sendPlay(record, sample);
  if (rc != 0) {
    memFree(record);
    return rc == MGR_ANSWER_NOT_SUPPORTED ? SF_ERR_DRV_NOTSUPPORTED : SF_ERR_DRV_PLAY;
  }
  *outPlay = record;
  return SF_OK;
}

[[nodiscard]] SFErr stopSample(const SFSmpl *sample, void *play) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (!isRomSample(sample) && sample->devHandle == -1) return SF_ERR_SMPL_NOT_IN_DEVICE;
  auto *record = static_cast<MgrPlayRecord *>(play);
  if (record == nullptr || record->sampleHandle != static_cast<std::uint32_t>(sample->devHandle))
    return SF_ERR_DRV_PLAYREC;
  record->kind = kKindStop;
  if (sendPlay(record, sample) != 0) return SF_ERR_DRV_STOPPLAY;
  memFree(record);
  return SF_OK;
}

}  // namespace
}  // namespace tarvo::device

using namespace tarvo::device;

extern "C" SFErr sfDrvNoteON(uint16_t note, uint16_t velocity) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (note > kMaxData || velocity > kMaxData) return SF_ERR_DRV_BADNOTE;
  return sendMidi(MGR_NOTE_ON, pack(note, velocity), SF_ERR_DRV_NOTEON);
}

extern "C" SFErr sfDrvNoteOFF(uint16_t note) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (note > kMaxData) return SF_ERR_DRV_BADNOTE;
  return sendMidi(MGR_NOTE_OFF, note, SF_ERR_DRV_NOTEOFF);
}

extern "C" SFErr sfDrvSetController(uint16_t controller, uint16_t value) {
  if (!isBound()) return SF_ERR_DRV_NOTSTARTED;
  if (controller > kMaxData || value > kMaxData) return SF_ERR_DRV_BADCTRL;
  return sendMidi(MGR_CONTROLLER, pack(controller, value), SF_ERR_DRV_CTRL);
}

extern "C" SFErr sfDrvPitchBend(uint16_t first, uint16_t second) {
  return sendMidi(MGR_PITCH_BEND, pack(first, second), SF_ERR_DRV_PITCHBEND);
}

extern "C" SFErr sfDrvChnPressure(uint16_t pressure) {
  return sendMidi(MGR_CHN_PRESSURE, pressure, SF_ERR_DRV_CHNPRESS);
}

extern "C" SFErr sfDrvPlaySmpl(SFBankHandle bank, SFSmplHandle sample, uint32_t loopStart,
                               uint32_t loopEnd, int32_t pitchOffset, SFPlayHandle *outPlay) {
  void *play = nullptr;
  const SFErr err = playSample(bank, sample, loopStart, loopEnd, pitchOffset, &play);
  *outPlay = static_cast<SFPlayHandle>(play);
  return err;
}

extern "C" SFErr sfDrvStopPlaySmpl(SFSmplHandle sample, SFPlayHandle play) {
  return stopSample(sample, play);
}
