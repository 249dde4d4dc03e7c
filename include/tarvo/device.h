/* The synthesizer device: numbering the devices the managers offer, binding one, and asking
 * what a device is. The engine works with at most one bound device at a time. */
#ifndef TARVO_DEVICE_H
#define TARVO_DEVICE_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* The caller's record for sfDrvGetDevInfoEx. The caller sets `size` (at least 36; verA and
 * verB are written only when it is at least 44, so sizeof(SFDevInfoEx) gets everything), the
 * three buffers and their sizes; a null buffer skips its field. A buffer size below the need
 * (name 40, romName 5, sndEngine 17) is overwritten with the need and nothing is copied. */
typedef struct SFDevInfoEx {
  uint32_t size;
  char *name; /* device name: 32 characters and a zero */
  uint32_t nameSize;
  char *romName; /* ROM name: 4 characters and a zero */
  uint32_t romNameSize;
  char *sndEngine; /* sound-engine name: 16 characters and a zero */
  uint32_t sndEngineSize;
  uint32_t attr;   /* out: attribute word */
  uint32_t romVer; /* out: ROM version */
  uint32_t verA;   /* out: major << 16 | minor */
  uint32_t verB;   /* out: major << 16 | minor */
} SFDevInfoEx;

/* The number of devices. With KORVA32 present: the devices it offers that take SoundFont data
 * (counted once per load of the engine), 0 when it lacks KorvaManager; only when KORVA32 cannot
 * be loaded, the devices of zorman32 and q5530man. 653 when no manager is found (count 0). */
TARVO_API SFErr sfDrvGetNumDev(uint16_t *outCount);
/* Binds device `devNum`: it becomes the current device number, then as sfDrvStart. */
TARVO_API SFErr sfDrvStartDev(uint16_t devNum);
/* Binds the current device. 651 when one is bound already, 653 no manager, 654 the device or
 * its audition port could not be opened, 673 the device does not take SoundFont data, 650 a
 * zorman32 manager older than 1.44, 1 its capabilities could not be read. */
TARVO_API SFErr sfDrvStart(void);
/* Frees the bank's samples in the device, clears the device and unbinds it. `bank` may be null
 * (nothing to free; the device is cleared all the same). 652 nothing bound, 655 the device or a
 * manager library could not be closed. */
TARVO_API SFErr sfDrvEnd(SFBankHandle bank);
/* The current device number. Always 0. */
TARVO_API SFErr sfDrvGetCurDevNum(uint16_t *outDevNum);
/* 0 when `devNum` is the current device number and `identity` the identity of the device
 * bound last through a dispatch manager, else 675. */
TARVO_API SFErr sfDrvIsCurDev(uint16_t devNum, uint32_t identity);
/* Frees every sample of the bank held in the bound device, then clears the device. 652
 * nothing bound, 662 a sample could not be freed (the walk stops there), 659 the clear failed. */
TARVO_API SFErr sfDrvClearDRAM(SFBankHandle bank);

/* A device's names, ROM and versions, bound or not (text rules above). 1 for a record below
 * 36 bytes or a failed capability query, 653 no manager. A device number at or beyond the
 * count gives 1 and writes nothing. */
TARVO_API SFErr sfDrvGetDevInfoEx(uint16_t devNum, SFDevInfoEx *info);
/* sfDrvGetDevInfoEx into the caller's buffers: name 41 bytes, romName 5, sndEngine 17; any
 * out-pointer may be null. On failure nothing is written. */
TARVO_API SFErr sfDrvGetDevInfo(uint16_t devNum, char *outName, char *outRomName,
                                uint32_t *outRomVer, char *outSndEngine, uint32_t *outAttr);
/* The device's sample memory in bytes. 1 when the manager's size call fails, 653 no manager,
 * 654 and 655 the device could not be opened or closed for the query. */
TARVO_API SFErr sfDrvGetDRAMSize(uint16_t devNum, uint32_t *outBytes);
/* The ROM version, ROM name (5 bytes) and sound-engine name (17 bytes) of the device bound
 * through a dispatch manager; any out-pointer may be null. 652 nothing bound, 1 in a KORVA
 * binding or when the capability query fails. */
TARVO_API SFErr sfDrvGetROMVer(uint32_t *outRomVer, char *outRomName, char *outSndEngine);

/* Copies the ROM sample's points out of the device bound through a dispatch manager into a new
 * temporary file (TMP, names "~SF2..."), whose path (allocated with malloc; the caller frees it
 * with free) is stored in *outPath. 660 for a sample that is not a ROM sample or in a KORVA
 * binding, 652 nothing bound, 5 no temporary file could be made or the manager could not create
 * the file, 4 the manager could not write it, 11 memory or any other refusal. A failure leaves
 * no file and *outPath null. */
TARVO_API SFErr sfDrvROMExtract(SFSmplHandle sample, char **outPath);

/* Downloads into the bound device: the samples the device lacks are transferred (making room
 * first), then a hydra image holding one preset, the instruments and the sample headers it uses
 * replaces what the device held. A preset goes with its own numbers; a layer, a set of layers
 * or an instrument in a dummy preset "DummyPhdr"; a split or a set of splits in a dummy
 * instrument "DummyInst". The bank's lists are as before afterwards. 652 nothing bound, 400
 * nothing to download (no instrument), 600 a split without a sample or no sample, 52 only
 * ROM samples the device's ROM does not hold, 672 the image would reach 61440 bytes, 7 a count
 * passes 65535, 11 memory, 657 the manager refused the image, and the transfer's codes (2, 3,
 * 659, 660, 661, 662). An empty array gives 300 (layers) or 450 (splits). */
TARVO_API SFErr sfDrvLoadPreset(SFBankHandle bank, SFPresetHandle preset);
TARVO_API SFErr sfDrvLoadPresetZone(SFBankHandle bank, SFLayerHandle layer);
TARVO_API SFErr sfDrvLoadPresetZones(SFBankHandle bank, const SFLayerHandle *layers,
                                     uint16_t count);
TARVO_API SFErr sfDrvLoadInstr(SFBankHandle bank, SFInstrHandle instr);
TARVO_API SFErr sfDrvLoadInstrZone(SFBankHandle bank, SFSplitHandle split);
TARVO_API SFErr sfDrvLoadInstrZones(SFBankHandle bank, const SFSplitHandle *splits, uint16_t count);

/* Audition on the bound device, MIDI channel 1. Notes, velocities, controllers and their values
 * are 0-127 (665 for a note or velocity above, 668 for a controller or value above; nothing is
 * sent). 652 nothing bound; the manager's refusal gives 666 (note on), 667 (note off), 669
 * (controller), 670 (pitch bend), 671 (channel pressure). Pitch bend takes the low and the high
 * 7-bit part as they go on the wire. */
TARVO_API SFErr sfDrvNoteON(uint16_t note, uint16_t velocity);
TARVO_API SFErr sfDrvNoteOFF(uint16_t note);
TARVO_API SFErr sfDrvSetController(uint16_t controller, uint16_t value);
TARVO_API SFErr sfDrvPitchBend(uint16_t first, uint16_t second);
TARVO_API SFErr sfDrvChnPressure(uint16_t pressure);

/* A sample sounding on the device, from sfDrvPlaySmpl until sfDrvStopPlaySmpl. */
typedef struct SFPlayRecord *SFPlayHandle;

/* Sounds one sample of the bank on the bound device, moved by `pitchOffset` cents. A RAM sample
 * the device lacks is transferred first. Loop points are offsets from the sample's first point;
 * both 0 plays without a loop, else the loop must span at least 32 points (608). A ROM sample
 * plays its own loop unless both given points are 0. *outPlay (null on failure) is given to
 * sfDrvStopPlaySmpl. 652 nothing bound, 600 the sample is not in the bank or is empty, 52 a ROM
 * sample the device's ROM does not hold, 11 memory, 660 or 664 the device refused the play, and
 * the transfer's codes. */
TARVO_API SFErr sfDrvPlaySmpl(SFBankHandle bank, SFSmplHandle sample, uint32_t loopStart,
                              uint32_t loopEnd, int32_t pitchOffset, SFPlayHandle *outPlay);
/* Stops the sample and frees the play handle. 652 nothing bound, 604 a RAM sample that is not
 * in the device, 656 a play handle of another sample (both are left alone), 663 the device
 * refused the stop (the handle stays valid). */
TARVO_API SFErr sfDrvStopPlaySmpl(SFSmplHandle sample, SFPlayHandle play);

TARVO_EXTERN_C_END

#endif
