/* tarvokit: why a file does not load, in words, from the fault note TARVO32 keeps of every
 * open and load (tarvoLoadFault in tarvo/extensions.h), and what a loaded bank's file holds that
 * its load let pass. Nothing here reads the file again. */
#ifndef TARVO_KIT_PROBE_H
#define TARVO_KIT_PROBE_H

#include "tarvo/extensions.h"
#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

/* The words of a fault note: `*record` names what it concerns ("file", "sample \"Far\"",
 * "instrument \"Lead\" split 2", "preset 000:001 \"Ghost\" layer 1", "pbag chunk"), `*text`
 * says what is wrong with it ("ends at point 5000, past the sample data (302 points)",
 * "generator indices not monotonic at record 12 (2 after 5)"). Both are freed with tkFree; both
 * are null (and the call succeeds) when the note names no fault, or only a failed read, open or
 * allocation, which the code's own sentence says. Either output may be null. TK_ERR_ARGUMENT
 * for a null `fault`. */
TK_API TKErr tkProbeDescribe(const TarvoLoadFault *fault, char **record, char **text);

/* The same for the note of `bank`'s last sfLoadInfo or sfLoadFile, or (bank null) of the last
 * sfOpen. */
TK_API TKErr tkProbeLoadFault(SFBankHandle bank, char **record, char **text);

/* The note of `bank` (null: the last sfOpen) as one sentence for an error line, the record
 * first unless it is the file: "Sample \"Far\" ends at point 5000, past the sample data (302
 * points)", "Cut short: its RIFF header counts 916 bytes, the file holds 458". Null when the
 * note names no fault. Freed with tkFree. */
TK_API TKErr tkProbeReason(SFBankHandle bank, char **line);

/* What the file of a loaded bank holds that its load let pass, finding `index` (from 0): a
 * record chunk skipped for its size, a sample that ends past the sample data counted in points
 * (the loader holds a sample's end against the size in bytes), a sample compressed as
 * SoundFont 3 stores it. `*record` and `*text` as tkProbeDescribe gives them (freed with
 * tkFree); both null when `index` is past the last finding. TK_ERR_ARGUMENT for a null bank. */
TK_API TKErr tkProbeBankFinding(SFBankHandle bank, uint32_t index, char **record, char **text);

TARVO_EXTERN_C_END

#endif
