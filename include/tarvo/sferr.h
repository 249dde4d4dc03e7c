/* Result codes of every TARVO32 operation. */
#ifndef TARVO_SFERR_H
#define TARVO_SFERR_H

#include <stdint.h>

/* Every operation returns one of these; 0 is success. Codes are grouped by hundreds after the
 * kind of record they concern. The walk "end" codes (251, 301, 350, 401, 451, 500, 553, 605, 703)
 * mark the end of a walk, not a fault. */
typedef uint32_t SFErr;

/* X(name, value, plain sentence): the one table of codes, used for the enum below and by hosts
 * that want to show a code's name and meaning. One code a line, kept so by hand. */
/* clang-format off */
#define TARVO_ERROR_TABLE(X) \
  X(SF_OK, 0, "The operation succeeded.") \
  X(SF_ERR_FAILED, 1, "The operation failed or was refused.") \
  X(SF_ERR_READ, 2, "Reading or positioning in an input file failed or came up short.") \
  X(SF_ERR_OPEN, 3, "A file could not be opened or a temporary file made, or the bank's source file changed since it was loaded (reload the bank, or sfClose and sfChangeIntSrcFile to take the file as it is now).") \
  X(SF_ERR_WRITE, 4, "Writing or positioning in an output file failed.") \
  X(SF_ERR_CREATE, 5, "An output file could not be created.") \
  X(SF_ERR_TOO_MANY, 7, "A count or index would pass 65535.") \
  X(SF_ERR_NOMEM, 11, "Out of memory, or too many banks are open.") \
  X(SF_ERR_SAVE_FINISH, 50, "The saved file could not be put in place or read back.") \
  X(SF_ERR_SAVE_BACKUP, 51, "The original file could not be renamed to its backup name or removed.") \
  X(SF_ERR_DRV_ROM, 52, "The device ROM could not be read.") \
  X(SF_ERR_BUFFER_SMALL, 100, "The buffer is smaller than the item asked for.") \
  X(SF_ERR_INFO_ID, 200, "There is no INFO item with this number.") \
  X(SF_ERR_BANK_ID_RANGE, 201, "The bank number is out of range.") \
  X(SF_ERR_PRESET_NOT_FOUND, 250, "The preset was not found.") \
  X(SF_ERR_PRESET_END, 251, "There are no more presets.") \
  X(SF_ERR_PRESET_NAME_USED, 252, "A preset already has this name, or a preset name cannot be formed.") \
  X(SF_ERR_PRESET_ID_USED, 253, "A preset with this bank and preset number already exists.") \
  X(SF_ERR_PRESET_ID_RANGE, 254, "The preset number is out of range.") \
  X(SF_ERR_LAYER_NOT_FOUND, 300, "The layer was not found.") \
  X(SF_ERR_LAYER_END, 301, "There are no more layers.") \
  X(SF_ERR_LAYER_GLOBAL_EXISTS, 302, "The preset already has a global layer.") \
  X(SF_ERR_LAYER_KIND, 303, "The layer is global where one with an instrument is needed, or the reverse.") \
  X(SF_ERR_LAYER_INST_END, 350, "There are no more layer instances.") \
  X(SF_ERR_LAYER_INST_CURR, 351, "The current layer instance cannot be deleted.") \
  X(SF_ERR_LAYER_INST_NOT_FOUND, 352, "The instance does not belong to this layer.") \
  X(SF_ERR_INSTR_NOT_FOUND, 400, "The instrument was not found.") \
  X(SF_ERR_INSTR_END, 401, "There are no more instruments.") \
  X(SF_ERR_INSTR_NAME_USED, 402, "An instrument already has this name, or an instrument name cannot be formed.") \
  X(SF_ERR_INSTR_IN_USE, 403, "The instrument is still used by layers.") \
  X(SF_ERR_VERSION, 404, "The interface version is not supported.") \
  X(SF_ERR_SPLIT_NOT_FOUND, 450, "The split was not found.") \
  X(SF_ERR_SPLIT_END, 451, "There are no more splits.") \
  X(SF_ERR_SPLIT_GLOBAL_EXISTS, 452, "The instrument already has a global split.") \
  X(SF_ERR_SPLIT_KIND, 453, "The split is global where one with a sample is needed, or the reverse.") \
  X(SF_ERR_SPLIT_INST_END, 500, "There are no more split instances.") \
  X(SF_ERR_SPLIT_INST_CURR, 501, "The current split instance cannot be deleted.") \
  X(SF_ERR_SPLIT_INST_NOT_FOUND, 502, "The instance does not belong to this split.") \
  X(SF_ERR_GEN_FIXED, 550, "This generator is set through the zone's range or target, not as a generator.") \
  X(SF_ERR_GEN_RANGE, 551, "The range is invalid.") \
  X(SF_ERR_GEN_NOT_FOUND, 552, "The generator was not found.") \
  X(SF_ERR_GEN_END, 553, "There are no more generators.") \
  X(SF_ERR_SMPL_NOT_FOUND, 600, "The sample was not found.") \
  X(SF_ERR_SMPL_IN_USE, 601, "The sample is still used by splits.") \
  X(SF_ERR_SMPL_LINK, 602, "The samples are not linked as required.") \
  X(SF_ERR_SMPL_SAME, 603, "The same sample was given twice, or a ROM sample already starts there.") \
  X(SF_ERR_SMPL_NOT_IN_DEVICE, 604, "The sample is not in the device.") \
  X(SF_ERR_SMPL_END, 605, "There are no more samples.") \
  X(SF_ERR_SMPL_NAME_USED, 606, "A sample already has this name, or a sample name cannot be formed.") \
  X(SF_ERR_SMPL_ITEM, 607, "There is no sample header item with this number.") \
  X(SF_ERR_SMPL_POINTS, 608, "The sample points do not rise strictly.") \
  X(SF_ERR_SMPL_DUPLICATE, 609, "An identical sample already exists.") \
  X(SF_ERR_SMPL_NOT_PAIR, 610, "The sample is not part of a stereo pair.") \
  X(SF_ERR_SMPL_PAIR_IN_USE, 611, "A sample of the stereo pair is still used by splits.") \
  X(SF_ERR_ROM_MISMATCH, 612, "The bank's ROM does not match the device.") \
  X(SF_ERR_DRV_OLDVERSION, 650, "The device manager is too old.") \
  X(SF_ERR_DRV_STARTED, 651, "A device is already started.") \
  X(SF_ERR_DRV_NOTSTARTED, 652, "No device is started.") \
  X(SF_ERR_DRV_NOMANAGER, 653, "No device manager could be loaded.") \
  X(SF_ERR_DRV_OPEN, 654, "The device could not be opened.") \
  X(SF_ERR_DRV_CLOSE, 655, "The device could not be closed.") \
  X(SF_ERR_DRV_PLAYREC, 656, "The device play record could not be set.") \
  X(SF_ERR_DRV_LOAD, 657, "The device could not load the data.") \
  X(SF_ERR_DRV_CLEAR, 659, "The device memory could not be cleared.") \
  X(SF_ERR_DRV_NOTSUPPORTED, 660, "The device does not support this operation.") \
  X(SF_ERR_DRV_NOROOM, 661, "The device memory is full.") \
  X(SF_ERR_DRV_FREESMPL, 662, "The sample could not be freed in the device.") \
  X(SF_ERR_DRV_STOPPLAY, 663, "The device could not stop playing.") \
  X(SF_ERR_DRV_PLAY, 664, "The device could not play.") \
  X(SF_ERR_DRV_BADNOTE, 665, "The note number is invalid.") \
  X(SF_ERR_DRV_NOTEON, 666, "The note-on could not be sent.") \
  X(SF_ERR_DRV_NOTEOFF, 667, "The note-off could not be sent.") \
  X(SF_ERR_DRV_BADCTRL, 668, "The controller number is invalid.") \
  X(SF_ERR_DRV_CTRL, 669, "The controller message could not be sent.") \
  X(SF_ERR_DRV_PITCHBEND, 670, "The pitch bend could not be sent.") \
  X(SF_ERR_DRV_CHNPRESS, 671, "The channel pressure could not be sent.") \
  X(SF_ERR_DRV_IMAGE_FULL, 672, "The download image is full.") \
  X(SF_ERR_DRV_NOTCAPABLE, 673, "The device is not capable of this.") \
  X(SF_ERR_DRV_NOTCURDEV, 675, "The device is not the current device.") \
  X(SF_ERR_MOD_INVALID, 700, "The modulator is invalid.") \
  X(SF_ERR_MOD_NOT_FOUND, 702, "The modulator was not found.") \
  X(SF_ERR_MOD_END, 703, "There are no more modulators.") \
  X(SF_ERR_BANK_EMPTY, 800, "No preset has this bank number.") \
  X(SF_ERR_BANK_INVALID, 801, "The bank number is invalid, or the operation is not provided.") \
  X(SF_ERR_FORMAT, 4096, "The file is not of the expected kind or its structure is malformed.")
/* clang-format on */

#define TARVO_ERROR_ENUM_ENTRY(name, value, text) name = value,
/* Expands the table into one enumerator per row: X(SF_ERR_READ, 2, "...") becomes SF_ERR_READ = 2,
   and the sentence is dropped. Each value is written out in its row, so gaps (5 is followed by 7)
   and the order of rows do not shift any code. A repeated name stops the build, but a repeated
   value compiles silently, so check that a new number is unused. The enum has no name because
   results travel as SFErr, a fixed 32-bit type. Only the entry macro is undefined afterwards; the
   table stays defined so a host can expand it with its own X. */
enum { TARVO_ERROR_TABLE(TARVO_ERROR_ENUM_ENTRY) };
#undef TARVO_ERROR_ENUM_ENTRY

#endif
