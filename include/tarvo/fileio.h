/* Opening banks and reading their INFO list and hydra. */
#ifndef TARVO_FILEIO_H
#define TARVO_FILEIO_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Opens a SoundFont 2 file (RIFF form of type "sfbk" or "SFBK") and makes a registered bank of it;
 * nothing but the 12-byte RIFF header is read. 3 when the file cannot be opened, 2 when it is
 * shorter than its header, 4096 when it is not a SoundFont 2 file, 11 when memory runs out or
 * the registry is full. On failure *outBank is null and nothing is kept. */
TARVO_API SFErr sfOpen(const char *path, SFBankHandle *outBank);

/* Reads only the INFO list of an opened bank: version, ROM version and texts. 4096 when the form
 * holds no INFO list or its ifil is missing or not of major version 2. */
TARVO_API SFErr sfLoadInfo(SFBankHandle bank);

/* Reads the rest of an opened bank: the INFO list unless sfLoadInfo read it, where the sample
 * data lies, and the preset, instrument and sample headers. Sample data is not read. Called once;
 * on failure the bank can only be released. */
TARVO_API SFErr sfLoadFile(SFBankHandle bank);

TARVO_EXTERN_C_END

#endif
