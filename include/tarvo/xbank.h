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

TARVO_EXTERN_C_END

#endif
