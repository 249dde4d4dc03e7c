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

TARVO_EXTERN_C_END

#endif
