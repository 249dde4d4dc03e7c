/* Editing INFO items, presets, instruments, zones and bank numbers. */
#ifndef TARVO_EDIT_H
#define TARVO_EDIT_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* ---- INFO items and the source path ---- */

/* Sets INFO item `item` (1 ifil ... 11 ICOP, as sfGetINFO numbers them). Items 1 and 3: value
 * points at 4 bytes, major then minor as 16-bit words, stored as given. Text items: value is a
 * zero-terminated string; at most 255 characters are kept (32765 for item 10, ICMT), followed by
 * a zero byte. 200 for an unknown item, 11 when memory runs out (the old text is kept). */
TARVO_API SFErr sfSetINFO(SFBankHandle bank, uint32_t item, const void *value);

/* Changes the path by which the bank reaches its source file. 1 while the source file is open
 * (close it with sfClose first), 11 when memory runs out; the path is not checked. The file
 * found there now becomes the file the bank reads its sample data from: this is the way to go
 * on with a bank whose source was changed by another program (every read of its sample data
 * is refused with 3 until then), accepting that the stored sample positions are read from the
 * file as it now is. */
TARVO_API SFErr sfChangeIntSrcFile(SFBankHandle bank, const char *path);

/* ---- Presets and instruments ----
 * Names are the first 20 bytes of the caller's buffer, stored as they stand (a 20-character name
 * has no terminator); storing a name sets the record's copy number to 0. A new name must differ
 * from the display name of every preset (for presets) or instrument (for instruments) of the
 * bank; a display name that cannot be formed (copy number above 999) counts as one in use.
 * Preset numbers run from 0 to 127, bank numbers from 0 to 128. New presets and instruments go to
 * the head of their lists. A refused call changes nothing. */

/* A new preset; with an instrument (may be null) it gets one layer on it, ranges 0 to 127.
 * Bank number 255 is accepted too. Tests in order: 254 preset number above 127; 201 bank number
 * out of range; then preset by preset in list order 253 numbers taken, 252 name in use; 11. */
TARVO_API SFErr sfPresetNew(SFBankHandle bank, const char name[20], uint16_t bankNum,
                            uint16_t presetNum, SFInstrHandle instr, SFPresetHandle *outPreset);
/* A new preset holding copies of the layers of `src` (a preset of the same bank: the copies
 * play the same instruments) with the given numbers and name; library, genre and morphology 0.
 * Codes as sfPresetNew. */
TARVO_API SFErr sfPresetCopy(SFBankHandle bank, SFPresetHandle src, uint16_t bankNum,
                             uint16_t presetNum, const char name[20], SFPresetHandle *outPreset);
/* Unlinks and frees the preset with its layers; their instruments' use counts go down. 250 when
 * the preset is not in the bank. */
TARVO_API SFErr sfPresetDelete(SFBankHandle bank, SFPresetHandle preset);
/* 252 when a preset of the bank, this one included, shows the name. */
TARVO_API SFErr sfPresetSetName(SFBankHandle bank, SFPresetHandle preset, const char name[20]);
/* 201 above 128 (255 is refused here); 253 when a preset, this one included, has this preset's
 * preset number and the new bank number. */
TARVO_API SFErr sfPresetSetBankID(SFBankHandle bank, SFPresetHandle preset, uint16_t bankNum);
/* 254 above 127; 253 when a preset, this one included, has the new preset number and this
 * preset's bank number. */
TARVO_API SFErr sfPresetSetPresetID(SFBankHandle bank, SFPresetHandle preset, uint16_t presetNum);

/* A new instrument; with a sample (may be null) it gets one split on it. 402 name in use; 11. */
TARVO_API SFErr sfInstrNew(SFBankHandle bank, const char name[20], SFSmplHandle sample,
                           SFInstrHandle *outInstr);
/* A new instrument holding copies of the splits of `src` (same bank). 402; 11. */
TARVO_API SFErr sfInstrCopy(SFBankHandle bank, SFInstrHandle src, const char name[20],
                            SFInstrHandle *outInstr);
/* 403 while layers use the instrument (tested first); 400 when it is not in the bank. */
TARVO_API SFErr sfInstrDelete(SFBankHandle bank, SFInstrHandle instr);
/* 402 when an instrument of the bank, this one included, shows the name. */
TARVO_API SFErr sfInstrSetName(SFBankHandle bank, SFInstrHandle instr, const char name[20]);

/* ---- Zones: layers (preset zones) and splits (instrument zones) ----
 * A preset or instrument has at most one global zone (no target), and it stands first. Zones
 * with a target are appended at the tail; the target's use count counts the zones on it.
 * Generators are set in the zone's current generator set; instrument (41), keyRange (43),
 * velRange (44) and sampleID (53) are never generators (550): the ranges and the target are set
 * with their own calls. A refused call changes nothing. */

/* A new zone on `instr` (`sample`), appended at the tail. 400 (600) for a null target; 11. */
TARVO_API SFErr sfLayerNew(SFPresetHandle preset, SFInstrHandle instr, SFLayerHandle *outLayer);
TARVO_API SFErr sfSplitNew(SFInstrHandle instr, SFSmplHandle sample, SFSplitHandle *outSplit);
/* A new global zone at the head. 302 (452) when the first zone is global already; 11. */
TARVO_API SFErr sfLayerNewGlobal(SFPresetHandle preset, SFLayerHandle *outLayer);
TARVO_API SFErr sfSplitNewGlobal(SFInstrHandle instr, SFSplitHandle *outSplit);
/* Unlinks and frees the zone with all its generator sets and modulators. 300 (450) when the zone
 * is not in this preset (instrument). The handle is dead afterwards. */
TARVO_API SFErr sfLayerDelete(SFPresetHandle preset, SFLayerHandle layer);
TARVO_API SFErr sfSplitDelete(SFInstrHandle instr, SFSplitHandle split);
/* Moves the zone to another target. 303 (453) for a global zone; 400 (600) for a null target. */
TARVO_API SFErr sfLayerChangeInstrument(SFLayerHandle layer, SFInstrHandle instr);
TARVO_API SFErr sfSplitChangeSample(SFSplitHandle split, SFSmplHandle sample);
/* Sets a range from the record's amount bytes (low, high); the operator is not looked at.
 * 551 when low is above high or either is above 127. */
TARVO_API SFErr sfLayerSetKeyRange(SFLayerHandle layer, const SFGenRec *range);
TARVO_API SFErr sfSplitSetKeyRange(SFSplitHandle split, const SFGenRec *range);
TARVO_API SFErr sfLayerSetVelRange(SFLayerHandle layer, const SFGenRec *range);
TARVO_API SFErr sfSplitSetVelRange(SFSplitHandle split, const SFGenRec *range);
/* Replaces the amount of the generator in place, or puts a new one at the head of the current
 * set. 550; 11. */
TARVO_API SFErr sfLayerSetGen(SFLayerHandle layer, const SFGenRec *gen);
TARVO_API SFErr sfSplitSetGen(SFSplitHandle split, const SFGenRec *gen);
/* Removes the generator from the current set; a generator walk standing on it goes on with the
 * next one. 550; 552 when the current set has no such generator. */
TARVO_API SFErr sfLayerDelGen(SFLayerHandle layer, const uint16_t *oper);
TARVO_API SFErr sfSplitDelGen(SFSplitHandle split, const uint16_t *oper);
/* Copies a zone with a target (its current generator set and its modulators) to the tail of
 * `dst`, a preset (instrument) of the same bank. 303 (453) for a global zone; 11. */
TARVO_API SFErr sfLayerCopy(SFLayerHandle src, SFPresetHandle dst, SFLayerHandle *outLayer);
TARVO_API SFErr sfSplitCopy(SFSplitHandle src, SFInstrHandle dst, SFSplitHandle *outSplit);
/* Copies a global zone to the head of `dst`. 303 (453) when `src` has a target; 302 (452) when
 * `dst` has a global zone; 11. */
TARVO_API SFErr sfLayerCopyGlobal(SFLayerHandle src, SFPresetHandle dst, SFLayerHandle *outLayer);
TARVO_API SFErr sfSplitCopyGlobal(SFSplitHandle src, SFInstrHandle dst, SFSplitHandle *outSplit);

/* ---- Modulators ----
 * A zone's modulators are kept newest first. Within a zone a modulator's identity is its source,
 * destination, amount source and transform (the amount is not part of it): setting a modulator
 * whose identity is present replaces its amount in place, otherwise a new modulator goes to the
 * head of the list. Every operator value is accepted. A null record is refused with 700, a null
 * zone with 300 (450). */

TARVO_API SFErr sfLayerSetMod(SFLayerHandle layer, const SFModRec *mod);
TARVO_API SFErr sfSplitSetMod(SFSplitHandle split, const SFModRec *mod);
/* Removes the modulator of that identity (the record's amount is ignored); a modulator walk
 * standing on it goes on with the next one. 702 when the zone has none. */
TARVO_API SFErr sfLayerDelMod(SFLayerHandle layer, const SFModRec *mod);
TARVO_API SFErr sfSplitDelMod(SFSplitHandle split, const SFModRec *mod);
/* Sets a modulator across `count` zones so that their average amount becomes the record's
 * amount while each zone keeps its offset from the others: zone k gets amount - average +
 * (its present amount), the average being the sum of the present amounts (32-bit) divided by
 * count towards zero. A zone's present modulator is found by exact identity for layers and, for
 * splits, by the instrument-level match (sources without a controller match whatever their
 * other bits); a split that matched only that way gets the record as a further modulator. With
 * count 0 or 1 the record is set on the first zone as given and that set's result returned (the
 * array must hold at least one zone). 1, changing nothing, for a null array, or when a zone
 * lacks the modulator, every zone holds it with amount 0, or a new amount would not fit in 16
 * bits; 11 when memory runs out (nothing changed). */
TARVO_API SFErr sfLayerSetModEx(const SFLayerHandle *layers, uint16_t count, const SFModRec *mod);
TARVO_API SFErr sfSplitSetModEx(const SFSplitHandle *splits, uint16_t count, const SFModRec *mod);
/* Sets a sample-offset modulator given as one combined amount = coarse x 32768 + fine (both
 * parts towards zero). The record's destination is the pair index: 0 start (generators 0 and 4),
 * 1 end (1, 12), 2 loop start (2, 45), 3 loop end (3, 50). The fine part is set with
 * sfSplitSetModEx on the fine destination, then the coarse part on the coarse destination; when
 * the coarse step is refused (1) the fine step stays done. 700 for a pair index of 4 or more or
 * a combined amount whose coarse part does not fit in 16 bits (from -1073774591 to 1073741823);
 * 11 when memory runs out (nothing changed). Afterwards the record's amount is 0 and its
 * destination the pair index, whatever the result. */
TARVO_API SFErr sfSplitSetPairModEx(const SFSplitHandle *splits, uint16_t count, SFModRec *mod,
                                    int32_t combined);

/* ---- Bank numbers ---- */

/* The number of distinct bank numbers from 0 to 128 that the presets use. Always 0. */
TARVO_API SFErr sfBankIDCount(SFBankHandle bank, uint16_t *outCount);
/* Deletes every preset with this bank number (any value is compared). 800 when none has it. */
TARVO_API SFErr sfBankDelete(SFBankHandle bank, uint16_t bankNum);
/* Copies every preset of `srcBank` to `dstBank` with the same preset number, named after its
 * display name followed by 1, 2, ... (the first free one). 801 for a bank number above 128; 800
 * when no preset has `srcBank`; 1 when a source's display name cannot be formed; 252 when no
 * number that still fits in the 20-byte name gives a free name; otherwise the first failing code
 * of sfPresetCopy (253, 11), with the presets copied before it kept. */
TARVO_API SFErr sfBankCopy(SFBankHandle bank, uint16_t srcBank, uint16_t dstBank);
/* Not provided: always 801. */
TARVO_API SFErr sfImportBankID(void);

TARVO_EXTERN_C_END

#endif
