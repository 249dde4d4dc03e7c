/* tarvokit: reviews of banks. tkCheckBank lists what a bank editor would warn about in a loaded
 * bank; tkDiffBanks what differs between two banks, record by record. Both read the banks
 * through the engine's queries only, so an edited bank is reviewed as it stands in memory.
 * Results are lists the caller frees; their rows point into the list and stay valid until it
 * is freed. Texts hold the bank's own bytes (names between double quotes); the JSON documents
 * hold valid UTF-8, a byte that is not part of UTF-8 standing for its Latin-1 character. */
#ifndef TARVO_KIT_REVIEW_H
#define TARVO_KIT_REVIEW_H

#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

/* ---- check ---- */

/* TKFinding.severity. An error is a fault that keeps a bank from loading or playing as stored;
 * a warning what a bank editor would point out. */
#define TK_SEVERITY_WARNING 0u
#define TK_SEVERITY_ERROR 1u

/* One finding. Its kind is one of:
 *   "link"       a stereo sample whose link is not mutual, or points at no sample or a mono one
 *   "loop"       a loop outside its sample, or shorter than 32 points in a sample played looped
 *   "generator"  a generator not allowed at the zone's level, or an operator that is none
 *   "range"      a stored amount outside the range SoundFont 2.04 gives the generator
 *   "unused"     a sample no instrument plays, an instrument no preset plays
 *   "info"       a missing INFO item that SoundFont 2 asks for (isng)
 *   "name"       a name that several presets, instruments or samples share */
typedef struct TKFinding {
  const char *kind;
  uint32_t severity;  /* TK_SEVERITY_... */
  const char *record; /* "sample \"Piano\"", "preset 000:000 \"Piano\" layer 2", "INFO" */
  const char *field;  /* "loop", "sample link", a generator name; null for the whole record */
  const char *text;   /* "50-120 lies outside the sample (0-100)" */
} TKFinding;

typedef struct TKFindings TKFindings;

/* Checks `bank` and gives its findings in *findings (free with tkFindingsFree), in the order:
 * INFO, presets, instruments, samples, repeated names. */
TK_API TKErr tkCheckBank(SFBankHandle bank, TKFindings **findings);
/* The number of findings; 0 for a null list. */
TK_API uint32_t tkFindingsCount(const TKFindings *findings);
/* Finding `index` (from 0); TK_ERR_ARGUMENT past the end. */
TK_API TKErr tkFindingGet(const TKFindings *findings, uint32_t index, TKFinding *finding);
/* The findings as one JSON document, an array of objects {"kind", "severity" ("warning" or
 * "error"), "record", "field" (null for the whole record), "text"}, freed with tkFree. */
TK_API TKErr tkFindingsJson(const TKFindings *findings, char **json);
TK_API void tkFindingsFree(TKFindings *findings);

/* ---- diff ---- */

/* tkDiffBanks flags: compare the sample points of matched samples too (extracting each). */
#define TK_DIFF_POINTS 1u

/* TKDiffRow.what: a generator's amount (oper, amounts), a modulator's amount (the modulator's
 * operators, amounts), anything else. */
#define TK_DIFF_OTHER 0u
#define TK_DIFF_GEN 1u
#define TK_DIFF_MOD 2u

/* TKDiffRow.has: which stored amounts the row holds. */
#define TK_DIFF_HAS_BEFORE 1u
#define TK_DIFF_HAS_AFTER 2u

/* One difference from bank A to bank B. Records are matched by what names them: presets by
 * bank and preset number, instruments and samples by name (the k-th record of a name with the
 * k-th); what is left is paired where it can be: presets of the same name (new numbers),
 * instruments or samples at the same list position (a new name). Zones are lined up by their
 * longest common run of equal zones; changed and added zones carry B's numbers, removed ones
 * A's. */
typedef struct TKDiffRow {
  const char *kind;   /* "info", "preset", "instrument", "sample" */
  const char *record; /* "preset 000:000 \"Piano\"", "instrument \"Piano\"", "INFO INAM" */
  const char *zone;   /* "layer 2", "split 1"; null for the record itself */
  const char *field;  /* "name", "attackVolEnv", "loop end", "modulator ... -> ..."; null when
                         the record or zone was added or removed */
  const char *before; /* the value in A as text ("-1200 timecents (0.5 s)"); null: not in A */
  const char *after;  /* the value in B; null: not in B */
  uint32_t what;      /* TK_DIFF_... */
  uint32_t has;       /* TK_DIFF_HAS_... for the amounts below */
  uint16_t oper;      /* TK_DIFF_GEN: the generator */
  uint16_t beforeAmount, afterAmount;            /* TK_DIFF_GEN, TK_DIFF_MOD: the stored amounts */
  uint16_t modSrc, modDest, modAmtSrc, modTrans; /* TK_DIFF_MOD: the modulator's operators */
} TKDiffRow;

typedef struct TKDiffs TKDiffs;

/* Compares A with B; the rows in *diffs (free with tkDiffsFree): INFO first, then presets,
 * instruments, samples; none when the banks are the same. */
TK_API TKErr tkDiffBanks(SFBankHandle a, SFBankHandle b, uint32_t flags, TKDiffs **diffs);
TK_API uint32_t tkDiffsCount(const TKDiffs *diffs);
/* Row `index` (from 0); TK_ERR_ARGUMENT past the end. */
TK_API TKErr tkDiffGet(const TKDiffs *diffs, uint32_t index, TKDiffRow *row);
/* The rows as one JSON document, an array of objects {"kind", "record", "zone", "field",
 * "before", "after"} (null where the row has none), freed with tkFree. */
TK_API TKErr tkDiffsJson(const TKDiffs *diffs, char **json);
TK_API void tkDiffsFree(TKDiffs *diffs);

TARVO_EXTERN_C_END

#endif
