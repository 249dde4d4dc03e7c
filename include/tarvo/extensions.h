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

TARVO_EXTERN_C_END

#endif
