/* Saving banks. */
#ifndef TARVO_WRITER_H
#define TARVO_WRITER_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Save version codes: the major version in the high 16 bits, the minor in the low 16. */
#define SF_SAVE_VERSION_200 0x20000u /* every modulator of the bank is deleted first */
#define SF_SAVE_VERSION_201 0x20001u
#define SF_SAVE_VERSION_204 0x20004u /* 24-bit sample data: smpl and sm24 */

/* sfSaveToOrg(bank, path, 1).
 *
 * Every save writes a new file of its own beside the file it makes or replaces, created
 * exclusively (never by truncating a file that is there), flushes it to stable storage and puts
 * it in place by one rename, so the target holds either its old content or the whole new bank.
 * A replaced file keeps its permission bits and, where the process may change them (a user may
 * give a file only to a group they belong to), its owner and group.
 * Links: a path that is a symbolic link (or a chain of them) is followed to the file the last
 * link names; that file is written beside and replaced, the backup is made beside it, and the
 * links stay as they were. A file with several hard links is replaced under the one name saved
 * to (or that the symbolic link led to): the rename gives that name the new file, and the file's
 * other names keep the old content.
 * Temporary names: the new file is named from the target (see sfSaveAsToOrg; when that name is
 * taken, a number goes before the '.': "~iano1.tmp", "~iano2.tmp", ...). */
TARVO_API SFErr sfSave(SFBankHandle bank, const char *path);
/* sfSaveAsToOrg(bank, path, keepBackup, SF_SAVE_VERSION_201). */
TARVO_API SFErr sfSaveToOrg(SFBankHandle bank, const char *path, uint32_t keepBackup);
/* Writes the bank to `path` as the given version and binds the bank to the written file; the
 * bank's sample data files are deleted afterwards. Saving over the bank's own source file writes
 * a temporary file beside it first (its name: the file name's first character replaced by '~',
 * extension "tmp"), flushes it to stable storage and replaces the source only once it is
 * complete; keepBackup nonzero keeps the old file under the extension "bak". Before writing the
 * ISFT item is stamped and the version set (these changes stay even when the save fails).
 * Results: 1 for an unknown version code; 3, 5, 2, 4, 7, 11, 252, 402 from the writing (the
 * output is deleted; a source file is left as it was and the bank stays bound to it); 51 when
 * the old file cannot be moved to its backup (nothing changed on disk); 50 when the new file
 * cannot be put in place: the old file is put back when possible, otherwise it stays as the
 * backup, which the bank then reads from, and the temporary file is kept as the new copy; 3
 * after the new file is in place when it cannot be opened again (the bank is bound to it by its
 * path all the same). */
TARVO_API SFErr sfSaveAsToOrg(SFBankHandle bank, const char *path, uint32_t keepBackup,
                              uint32_t version);
/* Writes a copy of the bank to `path`; the bank stays bound to its previous source and keeps its
 * sample data files. A path naming the bank's own source file is refused with 1. */
TARVO_API SFErr sfSaveToTempFile(SFBankHandle bank, const char *path, uint32_t keepBackup,
                                 uint32_t version);

TARVO_EXTERN_C_END

#endif
