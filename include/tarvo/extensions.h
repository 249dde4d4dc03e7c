/* Calls of Tarvo's own beyond the operations of the SoundFont engine interface. They are
 * exported by name only: the function table of TarvoEngine does not hold them. */
#ifndef TARVO_EXTENSIONS_H
#define TARVO_EXTENSIONS_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* ---- Stored names ----
 * A SoundFont 2 file may hold two presets, two instruments or two samples of the same name
 * (FluidR3_GM has two samples named "PalmMuted Guitar Bb"). Every ordinary naming call keeps
 * names unique within a bank: sfPresetNew, sfPresetSetName, sfInstrNew, sfInstrSetName and
 * sfSmplSetData item 1 refuse a name in use (252, 402, 606), and sfImportSmplWave gives a copy
 * number to a name in use. A host that rebuilds such a file record by record (tarvo pack does)
 * cannot give it its names back with them.
 *
 * These calls store the record's 20-byte name exactly as given, the first 20 bytes of `name`
 * as they stand (a 20-character name has no terminator), and set its copy number to 0, so the
 * display name is the stored name. The name is NOT compared with the other names of the bank:
 * two records may then show the same name, and the ordinary calls go on refusing it for any
 * further record. The record must be in the bank's list (the list is walked, as sfPresetDelete,
 * sfInstrDelete and sfSmplDelete walk it): 250 (preset), 400 (instrument) or 600 (sample) when
 * it is not, or when `bank` is null. 0 on success; a refused call changes nothing. */
TARVO_API SFErr tarvoPresetSetStoredName(SFBankHandle bank, SFPresetHandle preset,
                                         const char name[20]);
TARVO_API SFErr tarvoInstrSetStoredName(SFBankHandle bank, SFInstrHandle instr,
                                        const char name[20]);
TARVO_API SFErr tarvoSmplSetStoredName(SFBankHandle bank, SFSmplHandle sample, const char name[20]);

/* ---- Preset header fields ----
 * A preset's file record (phdr) holds three 32-bit fields beside its name and numbers: library,
 * genre and morphology. They are reserved for libraries of presets and no synthesizer acts on
 * them, but banks carry values there (FluidR3_GM has them in 109 presets), a load keeps them and
 * a save writes them back. No call of the engine interface reads or sets them, and a preset
 * made by sfPresetNew or sfPresetCopy has 0 in all three.
 *
 * tarvoPresetGetHeaderFields gives the three values as stored; tarvoPresetSetHeaderFields
 * stores them, and the next save writes them. The preset must be in the bank's list (the list is
 * walked): 250 when it is not, or when `bank` or `preset` is null, and the outputs are then 0.
 * The get call gives 250 too when an output pointer is null. 0 on success. */
TARVO_API SFErr tarvoPresetGetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                           uint32_t *library, uint32_t *genre,
                                           uint32_t *morphology);
TARVO_API SFErr tarvoPresetSetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                           uint32_t library, uint32_t genre, uint32_t morphology);

/* ---- Record order ----
 * The writer writes presets, instruments and samples in the order of the bank's lists; a loaded
 * bank holds them in file order, and every call that makes a record puts it first (a new RAM
 * sample first after the ROM samples). A host that makes a bank out of a loaded one, rather
 * than record by record (tarvo split keeps one preset and what it plays), needs the order the
 * records would have had if made anew.
 *
 * tarvoInstrMoveToHead makes the instrument the first of the bank's instrument list;
 * tarvoSmplMoveToHead makes a RAM sample the first of the bank's samples after its ROM samples,
 * where sfImportSmplSF2 puts a new one. Nothing else of the records changes. The record must be
 * in the bank's list: 400 (instrument) or 600 (sample) when it is not, or when `bank` is null;
 * a ROM sample gives 1 and stays where it is. 0 on success. */
TARVO_API SFErr tarvoInstrMoveToHead(SFBankHandle bank, SFInstrHandle instr);
TARVO_API SFErr tarvoSmplMoveToHead(SFBankHandle bank, SFSmplHandle sample);

TARVO_EXTERN_C_END

#endif
