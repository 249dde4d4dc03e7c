/* Samples in and out as WAV files: export of a sample or a stereo pair, import of a PCM WAV. */
#ifndef TARVO_WAV_H
#define TARVO_WAV_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Writes one sample of the bank to `path` as a RIFF WAVE file: a PCM format chunk in the width
 * the sample's points are stored in (16 or 24 bits), the data chunk (24-bit data of an odd
 * number of points is followed by one zero byte, counted in the chunk size) and a 60-byte
 * sampler chunk with the original pitch as unity note and one forward loop from loop start to
 * loop end - 1, counted from the sample's start.
 * The file is written under a temporary name beside `path` (made as a save's: "dir/~ut.tmp" for
 * "dir/out.wav", a number before the '.' when taken), created exclusively, and renamed onto
 * `path` once complete; a file it replaces keeps its mode and, where the process may, its owner,
 * and the new content reaches stable storage first unless the old file was empty. A `path` that
 * is a symbolic link replaces the file the link leads to (the link stays); a path that names
 * something other than a plain file (a device, a pipe) is written through directly.
 * 600 when the sample is not one of the bank's samples or is a ROM sample (its data is in the
 * device's ROM, not in the bank); 5 when the file cannot be created or put in place; 3 when the
 * sample's data cannot be opened or the bank's source changed since it was loaded (see
 * sfClose); 2 on a failed read or positioning; 4 on a failed write; 11 when memory runs out. A
 * failed export leaves an existing file as it was and no temporary file. */
TARVO_API SFErr sfSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path);

/* As sfSmplExport2Wave, but a left or right sample is written with its partner as one
 * two-channel file (left channel first in each frame). The unity note and the loop come from
 * the right sample of the pair. A mono sample gives a one-channel file; a sample that is
 * neither mono, left nor right, or has no partner, gives 610. */
TARVO_API SFErr sfSPSmplExport2Wave(SFBankHandle bank, SFSmplHandle sample, const char *path);

/* Imports a PCM WAV file (format tag 1; 8, 16 or 24 bits; mono or stereo) into the bank: its
 * data goes into a new sample data file per channel (8-bit data becomes 16-bit), kept until
 * the bank's next save or release, and the samples are placed after the ROM samples. Mono data
 * makes one sample named `name` (20 bytes), with the first free copy number when a sample
 * already shows that name; stereo data makes a linked pair base(L) and base(R), the base made
 * unique in the bank from `name`. The first forward loop and the unity note of a sampler chunk
 * become the loop and original pitch; without one the loop runs from point 8 to 8 points
 * before the end and the original pitch is 60. *outSample is the new sample (the left one of a
 * pair). 3 when the file cannot be opened or a sample data file cannot be made; 4096 when it is
 * not a RIFF WAVE file with PCM data of a kind taken; 2 when it cannot be read, has no data
 * chunk, or its data chunk claims more bytes than the file holds; 5 or 3 when a sample data
 * file cannot be created; 4 when one cannot be written; 11 when memory runs out; 609 when the
 * bank's duplicate check is on and a sample of the bank holds the same data. A failed import
 * leaves the bank and the disk as they were. */
TARVO_API SFErr sfImportSmplWave(const char *path, SFBankHandle bank, const char name[20],
                                 SFSmplHandle *outSample);

TARVO_EXTERN_C_END

#endif
