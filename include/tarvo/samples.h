/* Sample store: header items, sample memory, ROM samples, deletion, links, extraction. */
#ifndef TARVO_SAMPLES_H
#define TARVO_SAMPLES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Header items of a sample, numbered 1 to 10, with their sizes in bytes: 1 name (20), 2 start,
 * 3 end, 4 loop start, 5 loop end, 6 sample rate (4 each, unsigned), 7 original pitch (1),
 * 8 pitch correction (1, signed), 9 sample link (2, the stored file index of the partner),
 * 10 sample type (2: 1 mono, 2 right, 4 left, 8 linked; 0x8000 marks a ROM sample). */

/* The byte size of sample header item 1 to 10, as listed above. Another item number: size 0
 * and 607. The sample argument is not used. */
TARVO_API SFErr sfSmplGetDataSize(SFSmplHandle sample, uint32_t item, uint32_t *outSize);

/* Copies item `item` into `buffer`, which holds `size` bytes. Item 1 gives the display name:
 * the stored 20 bytes with the copy number appended when there is one (the stored name when it
 * cannot be formed). 607 for an item outside 1..10; 100 when `size` is below the item's size
 * (item 1 then writes a zero into the buffer's first byte when size is not 0). A sample that was
 * never loaded from a file reports sample link 0. */
TARVO_API SFErr sfSmplGetData(SFSmplHandle sample, uint32_t item, uint32_t size, void *buffer);

/* Stores item `item` from `value`, which holds the item's size in bytes (a full 20-byte field
 * for the name). Items 2 to 10 are stored as given, unchecked; the sample link does not change
 * the partner. Item 1 gives 606 when the new name equals the display name of any sample of the
 * bank, this one included, or when a display name cannot be formed; otherwise the name is set
 * and the copy number cleared. 607 for an item outside 1..10. */
TARVO_API SFErr sfSmplSetData(SFBankHandle bank, SFSmplHandle sample, uint32_t item,
                              const void *value);

/* Sample memory of the bank's RAM samples at `bits` (16: 2 bytes a point, 24: 3 bytes a point,
 * any other value: 0). ROM samples do not count. */
TARVO_API SFErr sfGetSFBankSize(SFBankHandle bank, uint16_t bits, uint32_t *outSize);

/* Makes a mono ROM sample (type 0x8001, rate 44100, original pitch 60) with the given name and
 * ROM positions at the head of the sample list. 608 unless start < loopStart < loopEnd < end;
 * 603 when a ROM sample of the bank starts at `start`; 11 when memory runs out. */
TARVO_API SFErr sfSmplNewROM(SFBankHandle bank, const char name[20], uint32_t start,
                             uint32_t loopStart, uint32_t loopEnd, uint32_t end,
                             SFSmplHandle *outSample);

/* Deletes a sample that no split uses (601 otherwise; 600 when it is not in the bank). Every
 * sample linked to it becomes mono with no partner. Its sample data file, if any, stays until
 * the bank's next save or release. */
TARVO_API SFErr sfSmplDelete(SFBankHandle bank, SFSmplHandle sample);

/* Deletes a stereo sample together with its partner, the partner first; a mono sample is
 * deleted alone. 602 when it has no partner; 611 when a split uses either sample. When the
 * partner is deleted but the sample is not in the bank, 600 with the partner gone. */
TARVO_API SFErr sfSPSmplDelete(SFBankHandle bank, SFSmplHandle sample);

/* Makes `left` and `right` a stereo pair (types 4 and 2; a ROM sample keeps its ROM bit). 603
 * when both are the same sample; 602 when either already has a partner; 600 when not both are
 * in the bank. */
TARVO_API SFErr sfSmplLink(SFBankHandle bank, SFSmplHandle left, SFSmplHandle right);

/* Undoes a stereo pair: both become mono (a ROM sample keeps its ROM bit). 603 when both are the
 * same sample; 602 unless each is the other's partner. */
TARVO_API SFErr sfSmplUnLink(SFSmplHandle a, SFSmplHandle b);

/* Writes the sample's points to a new sample data file (a 28-byte header, then the points) and
 * returns its path in *outPath. The path is allocated with malloc; the caller owns the file and
 * frees the path with free. 600 when the sample is not in the bank or is a ROM sample (its data
 * is in the device's ROM); 3 when no file can be made or the data cannot be opened; 2 on a failed
 * read; 4 on a failed write. On failure no file is left and *outPath is null. */
TARVO_API SFErr sfSmplExtract(SFBankHandle bank, SFSmplHandle sample, char **outPath);

TARVO_EXTERN_C_END

#endif
