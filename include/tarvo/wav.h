/* Samples in and out as WAV files: export of a sample or a stereo pair, import of a PCM WAV. */
#ifndef TARVO_WAV_H
#define TARVO_WAV_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Writes one sample of the bank to `path` as a RIFF WAVE file: a PCM format chunk in the width
 * the sample's points are stored in (16 or 24 bits), the data chunk (24-bit data of an odd
 * number of points is followed by one zero byte, counted in the chunk size) and a 60-byte
 * sampler chunk with the original pitch as unity note and one forward loop from loop start to
 * loop end - 1, counted from the sample's start. An existing file is replaced. 600 when the
 * sample is not one of the bank's samples after its ROM samples; 5 when the file cannot be
 * created; 3 when the sample's data cannot be opened; 2 on a failed read or positioning; 4 on a
 * failed write; 11 when memory runs out. A failed export leaves no file behind. */
TARVO_API SFErr sfSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path);

/* As sfSmplExport2Wave, but a left or right sample is written with its partner as one
 * two-channel file (left channel first in each frame). The unity note and the loop come from
 * the right sample of the pair. A mono sample gives a one-channel file; a sample that is
 * neither mono, left nor right, or has no partner, gives 610. */
TARVO_API SFErr sfSPSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path);

TARVO_EXTERN_C_END

#endif
