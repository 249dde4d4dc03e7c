/* INFO, preset, instrument, zone and sample queries. None of them changes the bank.
 * Out-parameters are set to null (or 0) on entry, before any check. Walks come as GetFirst and
 * GetNext pairs and end with their family's "end" code. */
#ifndef TARVO_QUERIES_H
#define TARVO_QUERIES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* ---- INFO items ---- */

/* Size in bytes of INFO item `item` (1 ifil, 2 irom, 3 iver, 4 isng, 5 INAM, 6 IPRD, 7 IENG,
 * 8 ISFT, 9 ICRD, 10 ICMT, 11 ICOP): 4 for the versions, a text's stored length (0 when absent).
 * 200 for another number. */
TARVO_API SFErr sfGetINFOSize(SFBankHandle bank, uint32_t item, uint32_t *outSize);

/* Copies INFO item `item` into `buffer` exactly as stored (a version as two 16-bit words, major
 * then minor; a text with a terminating zero only if it was stored with one). 100 when
 * bufferSize is below the item's size; an absent text writes nothing. */
TARVO_API SFErr sfGetINFO(SFBankHandle bank, uint32_t item, uint32_t bufferSize, void *buffer);

/* ---- Presets ---- */

/* Counts are 16-bit: a longer list is counted modulo 65536. Always 0. */
TARVO_API SFErr sfPresetCount(SFBankHandle bank, uint16_t *outCount);
/* The first preset in list order with both numbers; 250 when there is none. */
TARVO_API SFErr sfPresetGet(SFBankHandle bank, uint16_t bankNum, uint16_t presetNum,
                            SFPresetHandle *outPreset);
/* 250 for an empty list. */
TARVO_API SFErr sfPresetGetFirst(SFBankHandle bank, SFPresetHandle *outPreset);
/* 251 after the last preset. */
TARVO_API SFErr sfPresetGetNext(SFPresetHandle preset, SFPresetHandle *outPreset);
/* Layers, the global one included. */
TARVO_API SFErr sfPresetLayerCount(SFPresetHandle preset, uint16_t *outCount);
/* Writes exactly 20 bytes: the display name (the stored name with its copy number appended),
 * zero-terminated only when it is shorter than 20 characters. 1 when the copy number is above
 * 999; the buffer then holds the stored name. */
TARVO_API SFErr sfPresetGetName(SFPresetHandle preset, char name[20]);
TARVO_API SFErr sfPresetGetBankID(SFPresetHandle preset, uint16_t *outBankNum);
TARVO_API SFErr sfPresetGetPresetID(SFPresetHandle preset, uint16_t *outPresetNum);

/* The preset sample walk: every sample that the preset's layers reach through their
 * instruments, once, in layer order and within a layer in split order. It ends with 301; 300 for
 * a preset without layers, 400 for a second global layer, and the instrument walk's code (450,
 * 451, 600) when a layer's instrument cannot be walked. Its position is process-wide: one preset
 * walk at a time, and it drives the instrument sample walk, so starting an instrument walk
 * disturbs it. Do not continue a walk after its preset or instruments were edited or freed. The
 * bank argument is not used. */
TARVO_API SFErr sfPresetGetSmplFirst(SFBankHandle bank, SFPresetHandle preset,
                                     SFSmplHandle *outSample);
TARVO_API SFErr sfPresetGetSmplNext(SFBankHandle bank, SFPresetHandle preset,
                                    SFSmplHandle *outSample);

/* ---- Instruments ---- */

TARVO_API SFErr sfInstrCount(SFBankHandle bank, uint16_t *outCount);
/* The first instrument in list order whose display name equals the 20-byte name (exact,
 * case-sensitive, up to the first zero byte); 400 when there is none. */
TARVO_API SFErr sfInstrGet(SFBankHandle bank, const char name[20], SFInstrHandle *outInstr);
/* 400 for an empty list. */
TARVO_API SFErr sfInstrGetFirst(SFBankHandle bank, SFInstrHandle *outInstr);
/* 401 after the last instrument. */
TARVO_API SFErr sfInstrGetNext(SFInstrHandle instr, SFInstrHandle *outInstr);
/* Splits, the global one included. */
TARVO_API SFErr sfInstrSplitCount(SFInstrHandle instr, uint16_t *outCount);
/* As sfPresetGetName. */
TARVO_API SFErr sfInstrGetName(SFInstrHandle instr, char name[20]);

/* The instrument sample walk: every sample that the instrument's splits play, once, in split
 * order. It ends with 451; 450 for an instrument without splits, 600 for a second global split.
 * Its position is process-wide: one instrument walk at a time. The bank argument is not used. */
TARVO_API SFErr sfInstrGetSmplFirst(SFBankHandle bank, SFInstrHandle instr,
                                    SFSmplHandle *outSample);
TARVO_API SFErr sfInstrGetSmplNext(SFBankHandle bank, SFInstrHandle instr, SFSmplHandle *outSample);

/* ---- Zones: layers of a preset, splits of an instrument ----
 * A global zone has no instrument (sample). Ranges come back as a gen record whose amount bytes
 * are low and high. The generator and modulator walks keep their position in the zone, read the
 * zone's current generator set, and leave the caller's record untouched when they return a code
 * other than 0. */

/* The first layer on the instrument; a null instrument finds the first global layer. 300 when
 * there is none. */
TARVO_API SFErr sfLayerGet(SFPresetHandle preset, SFInstrHandle instr, SFLayerHandle *outLayer);
/* The first layer without an instrument; 300 when there is none. */
TARVO_API SFErr sfLayerGetGlobal(SFPresetHandle preset, SFLayerHandle *outLayer);
/* 300 for a preset without layers. */
TARVO_API SFErr sfLayerGetFirst(SFPresetHandle preset, SFLayerHandle *outLayer);
/* 301 after the last layer. */
TARVO_API SFErr sfLayerGetNext(SFLayerHandle layer, SFLayerHandle *outLayer);
/* 400 for the global layer. */
TARVO_API SFErr sfLayerGetInstrument(SFLayerHandle layer, SFInstrHandle *outInstr);
/* Operator 43 with the low and high key (0 and 127 without a range). Always 0. */
TARVO_API SFErr sfLayerGetKeyRange(SFLayerHandle layer, SFGenRec *outRange);
/* Operator 44 with the low and high velocity. Always 0. */
TARVO_API SFErr sfLayerGetVelRange(SFLayerHandle layer, SFGenRec *outRange);
/* 552 when the current generator set is empty. */
TARVO_API SFErr sfLayerGetFirstGen(SFLayerHandle layer, SFGenRec *outGen);
/* 553 when no generator is left. */
TARVO_API SFErr sfLayerGetNextGen(SFLayerHandle layer, SFGenRec *outGen);
/* 702 when the zone has no modulators. */
TARVO_API SFErr sfLayerGetFirstMod(SFLayerHandle layer, SFModRec *outMod);
/* 703 when no modulator is left. */
TARVO_API SFErr sfLayerGetNextMod(SFLayerHandle layer, SFModRec *outMod);

/* The split twins: the same with 450 and 451 for 300 and 301, and 600 for 400. */
TARVO_API SFErr sfSplitGet(SFInstrHandle instr, SFSmplHandle sample, SFSplitHandle *outSplit);
TARVO_API SFErr sfSplitGetGlobal(SFInstrHandle instr, SFSplitHandle *outSplit);
TARVO_API SFErr sfSplitGetFirst(SFInstrHandle instr, SFSplitHandle *outSplit);
TARVO_API SFErr sfSplitGetNext(SFSplitHandle split, SFSplitHandle *outSplit);
TARVO_API SFErr sfSplitGetSample(SFSplitHandle split, SFSmplHandle *outSample);
TARVO_API SFErr sfSplitGetKeyRange(SFSplitHandle split, SFGenRec *outRange);
TARVO_API SFErr sfSplitGetVelRange(SFSplitHandle split, SFGenRec *outRange);
TARVO_API SFErr sfSplitGetFirstGen(SFSplitHandle split, SFGenRec *outGen);
TARVO_API SFErr sfSplitGetNextGen(SFSplitHandle split, SFGenRec *outGen);
TARVO_API SFErr sfSplitGetFirstMod(SFSplitHandle split, SFModRec *outMod);
TARVO_API SFErr sfSplitGetNextMod(SFSplitHandle split, SFModRec *outMod);

/* ---- Samples ---- */

/* ROM samples included. Always 0. */
TARVO_API SFErr sfSmplCount(SFBankHandle bank, uint16_t *outCount);
/* The first sample in list order whose stored name equals the 20-byte name; copy numbers are not
 * considered. 600 when there is none. */
TARVO_API SFErr sfSmplGet(SFBankHandle bank, const char name[20], SFSmplHandle *outSample);
/* 600 for an empty list. */
TARVO_API SFErr sfSmplGetFirst(SFBankHandle bank, SFSmplHandle *outSample);
/* 605 after the last sample. */
TARVO_API SFErr sfSmplGetNext(SFSmplHandle sample, SFSmplHandle *outSample);
/* The partner of a stereo or linked pair; 600 when there is none. */
TARVO_API SFErr sfSmplGetLinkedSmpl(SFSmplHandle sample, SFSmplHandle *outSample);
/* 1 for 24-bit sample data, else 0. Always 0. */
TARVO_API SFErr sfIsSmpl24Bit(SFSmplHandle sample, uint32_t *outIs24Bit);
/* 16 or 24. Always 0. */
TARVO_API SFErr sfGetSmplBitSize(SFSmplHandle sample, uint32_t *outBits);

TARVO_EXTERN_C_END

#endif
