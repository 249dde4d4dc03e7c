/* Between banks: copying samples, instruments and presets from one bank held in memory into
 * another, and finding where an instrument or a sample is used. */
#ifndef TARVO_XBANK_H
#define TARVO_XBANK_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Turns the duplicate check of imports into `bank` on (nonzero) or off (0). While it is on, an
 * import that would copy a sample the bank already holds (same length, rate, pitch, loop offsets
 * and data) is refused with 609, or, for instrument and preset imports, uses the sample that is
 * there. Always 0. */
TARVO_API SFErr sfCheckDuplicateSmpl(SFBankHandle bank, uint32_t on);

/* Copies the sample `src` of `srcBank` into `dstBank` under `name` (20 bytes) as a mono sample
 * without partner; its points go to a sample data file until the bank is saved. A ROM sample
 * keeps its own name and is shared with a ROM sample of dstBank that starts at the same place;
 * both banks must name the same ROM (irom), else 612. 606 when a sample of dstBank shows `name`;
 * 609 when the duplicate check is on and dstBank holds the sample; 600 when `src` is not in
 * srcBank; 11 when memory runs out; 3, 2, 4 when the data cannot be opened, read or written;
 * 1 for a null name. Nothing is changed on failure. */
TARVO_API SFErr sfImportSmplSF2(SFBankHandle srcBank, SFSmplHandle src, SFBankHandle dstBank,
                                const char name[20], SFSmplHandle *outSample);

/* Copies a stereo pair (`src` either half) into dstBank as a new linked pair named base(L) and
 * base(R), the base made free from the left sample's name; returns the new left sample. The
 * name argument is not used. A mono sample is imported as by sfImportSmplSF2. 602 when `src`
 * has no partner; 610 when the two are not a left and a right sample; 609 when the duplicate
 * check is on and both halves are in dstBank; other codes as sfImportSmplSF2. */
TARVO_API SFErr sfSPImportSmplSF2(SFBankHandle srcBank, SFSmplHandle src, SFBankHandle dstBank,
                                  const char name[20], SFSmplHandle *outSample);

/* sfSPImportSmplSF2 with `bank` as source and destination: a copy of the sample (or of its
 * pair, returning the new left sample) in the same bank. */
TARVO_API SFErr sfSampleCopy(SFBankHandle bank, SFSmplHandle sample, const char name[20],
                             SFSmplHandle *outSample);

/* Copies the instrument `src` of `srcBank` into `dstBank` under `name`, with its splits and the
 * samples they use (each copied once, named by its source's name with a free copy number; a
 * sample the duplicate check finds in dstBank is used instead). Stereo halves that both came
 * along are linked again; a half without its partner becomes mono. The new instrument goes to
 * the head of the list. 402 when an instrument of dstBank shows `name`; 612 when a split uses a
 * ROM sample and the banks do not name the same ROM; 400 when `src` is not in srcBank; 11 when
 * memory runs out; the sample codes (600, 602, 610, 2, 3, 4) of the copies; 1 for a null name.
 * A failed import leaves no record and no sample data file of its own behind. */
TARVO_API SFErr sfImportInstr(SFBankHandle srcBank, SFInstrHandle src, SFBankHandle dstBank,
                              const char name[20], SFInstrHandle *outInstr);

/* Copies the preset `src` of `srcBank` into `dstBank` as preset `presetNum` of bank `bankNum`
 * named `name`, with its layers, the instruments they use (named by their source's names with a
 * free copy number) and their samples; within the import each instrument and sample is copied
 * once. Library, genre and morphology are 0. 254 for a preset number above 127; 201 for a bank
 * number above 128 other than 255; 253 when the number pair, 252 when the name is taken; 612
 * for ROM samples between banks of different ROMs; 250 when `src` is not in srcBank; other codes
 * as sfImportInstr. */
TARVO_API SFErr sfImportPreset(SFBankHandle srcBank, SFPresetHandle src, SFBankHandle dstBank,
                               uint16_t bankNum, uint16_t presetNum, const char name[20],
                               SFPresetHandle *outPreset);

/* As sfImportInstr and sfImportPreset, but stereo samples are copied as whole linked pairs
 * (named base(L) and base(R)), and a split on either half plays the new half of its own side. */
TARVO_API SFErr sfSPImportInstr(SFBankHandle srcBank, SFInstrHandle src, SFBankHandle dstBank,
                                const char name[20], SFInstrHandle *outInstr);
TARVO_API SFErr sfSPImportPreset(SFBankHandle srcBank, SFPresetHandle src, SFBankHandle dstBank,
                                 uint16_t bankNum, uint16_t presetNum, const char name[20],
                                 SFPresetHandle *outPreset);

/* Searches for the records that use an instrument or a sample, one result per matching zone, in
 * list order: a preset comes back once for every layer on the instrument (or, searching by
 * sample, for every layer and split that reach the sample), an instrument once for every split
 * on the sample. A global zone at the head of a list is never a match; records without zones
 * are passed over. GetFirst starts a search (abandoning one of the same kind), GetNext
 * continues it and must be given the same instrument or sample; the bank argument of GetNext is
 * not used. The end, and no match at all, is 250 for the preset searches and 400 for the
 * instrument search; so is GetNext with no search in progress, or when the record it stopped
 * at has been removed from the bank since. One search of each kind runs at a time, process-wide. */
TARVO_API SFErr sfSearchPresetByInstrumentGetFirst(SFBankHandle bank, SFInstrHandle instr,
                                                   SFPresetHandle *outPreset);
TARVO_API SFErr sfSearchPresetByInstrumentGetNext(SFBankHandle bank, SFInstrHandle instr,
                                                  SFPresetHandle *outPreset);
TARVO_API SFErr sfSearchPresetBySampleGetFirst(SFBankHandle bank, SFSmplHandle sample,
                                               SFPresetHandle *outPreset);
TARVO_API SFErr sfSearchPresetBySampleGetNext(SFBankHandle bank, SFSmplHandle sample,
                                              SFPresetHandle *outPreset);
TARVO_API SFErr sfSearchInstrumentBySampleGetFirst(SFBankHandle bank, SFSmplHandle sample,
                                                   SFInstrHandle *outInstr);
TARVO_API SFErr sfSearchInstrumentBySampleGetNext(SFBankHandle bank, SFSmplHandle sample,
                                                  SFInstrHandle *outInstr);

TARVO_EXTERN_C_END

#endif
