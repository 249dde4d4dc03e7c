/* Bank lifecycle, unit conversions and the interface record. */
#ifndef TARVO_ENGINE_H
#define TARVO_ENGINE_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Makes an empty bank (version 2.01, INAM "User Bank", ISFT "TARVO v1.36:"). 11 when memory
 * runs out or 30 banks are live already. */
TARVO_API SFErr sfNew(SFBankHandle *outBank);

/* Closes the bank's source file; 1 when none is open or the close fails. Later operations that
 * need the file open it again by its path.
 *
 * The bank's source file is the file sfOpen found (or the last save wrote): its identity, size
 * and modification time are noted then. Every operation that reads sample data from it (saves,
 * WAV export, sfSmplExtract, imports from this bank into another, the duplicate tests, sample
 * transfer to a device) first checks that the file it reads through is still that file, and
 * refuses with 3 (SF_ERR_OPEN), changing nothing, when another program has replaced, edited,
 * truncated or only touched it: the loaded sample positions are those of the old file. The way
 * out is to reload the bank (sfRelease, sfOpen, sfLoadFile), or, to take the file as it is now,
 * sfClose and then sfChangeIntSrcFile with the same path. */
TARVO_API SFErr sfClose(SFBankHandle bank);

/* Frees the bank and all it owns and deletes the sample data files its imports made. The handle
 * and every handle into the bank are dead afterwards. Always 0. */
TARVO_API SFErr sfRelease(SFBankHandle bank);

/* Seconds to timecents: 1200 * log2(seconds). Not above 0: *out = 0.0 and 1. */
TARVO_API SFErr sfCnvSecToTimeCent(double seconds, double *outTimeCents);
/* Hertz to absolute cents (from 8.176 Hz). Not above 0: *out = 0.0 and 1. */
TARVO_API SFErr sfCnvHzToCent(double hertz, double *outCents);
/* Timecents to seconds. Always 0. */
TARVO_API SFErr sfCnvTimeCentToSec(double timeCents, double *outSeconds);
/* Absolute cents to hertz. Always 0. */
TARVO_API SFErr sfCnvCentToHz(double cents, double *outHertz);

/* The interface record: an exported array of pointer-sized words. Word 0 is the query
 * function, word 1 is 0, words 2 onwards are the function table: 129 operations in a fixed
 * order (sfNew first, sfSPImportPreset last), for hosts that reach the engine through the
 * record instead of by name. */
#define TARVO_INTERFACE_VERSION 0x10000u
#define TARVO_ENGINE_OPERATIONS 129

/* The query: for version TARVO_INTERFACE_VERSION stores the address of word 2 (the first table
 * entry) in *table and returns 0; any other version gives 404 and leaves *table as it was. */
typedef SFErr (*TarvoEngineQuery)(uint32_t version, void **table);

TARVO_API extern const void *const TarvoEngine[2 + TARVO_ENGINE_OPERATIONS];

TARVO_EXTERN_C_END

#endif
