/* tarvokit: the SoundFont 2 generators by name (operators 0 to 60), with the unit each amount
 * is counted in. */
#ifndef TARVO_KIT_NAMES_H
#define TARVO_KIT_NAMES_H

#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

/* How a generator's amount is counted. */
#define TK_UNIT_SAMPLES 0u           /* sample points */
#define TK_UNIT_COARSE_SAMPLES 1u    /* 32768 sample points */
#define TK_UNIT_TIMECENTS 2u         /* 1200 * log2(seconds): a time */
#define TK_UNIT_ABS_CENTS 3u         /* absolute cents from 8.176 Hz: a frequency */
#define TK_UNIT_CENTS 4u             /* a pitch change, or a change of a frequency */
#define TK_UNIT_CENTIBELS 5u         /* an attenuation or a level */
#define TK_UNIT_TENTH_PERCENT 6u     /* 0.1 % */
#define TK_UNIT_TIMECENTS_PER_KEY 7u /* timecents per key number */
#define TK_UNIT_CENTS_PER_KEY 8u     /* scale tuning */
#define TK_UNIT_SEMITONES 9u
#define TK_UNIT_KEY 10u          /* a MIDI key number, -1 for none */
#define TK_UNIT_VELOCITY 11u     /* a MIDI velocity, -1 for none */
#define TK_UNIT_SAMPLE_MODES 12u /* loop flags */
#define TK_UNIT_NUMBER 13u       /* a plain number (exclusive class) */
#define TK_UNIT_INDEX 14u        /* the instrument or sample a zone plays */
#define TK_UNIT_RANGE 15u        /* key or velocity range: low and high byte */
#define TK_UNIT_UNUSED 16u       /* an unused or reserved operator */

/* Operators 0 to TK_GEN_COUNT - 1 have SoundFont 2 names. */
#define TK_GEN_COUNT 61u
/* Room for any generator name with its terminator ("startloopAddrsCoarseOffset", "gen65535"). */
#define TK_GEN_NAME_SIZE 32u

/* TKGenInfo.flags: SoundFont 2 allows the generator only in instrument zones (sample offsets,
 * keynum, velocity, sampleModes, exclusiveClass, overridingRootKey); a preset zone's is
 * ignored by players. */
#define TK_GEN_INSTRUMENT_ONLY 1u

typedef struct TKGenInfo {
  uint32_t unit;        /* TK_UNIT_... */
  uint32_t flags;       /* TK_GEN_... */
  const char *name;     /* the SoundFont 2 name, "attackVolEnv"; static */
  const char *unitName; /* the unit as text shows it ("timecents", "cB"); "" for none; static */
} TKGenInfo;

/* The table entry of `oper`. Beyond the table: TK_ERR_UNKNOWN_GEN, and `info` holds the unused
 * unit with a null name. */
TK_API TKErr tkGenInfoGet(uint16_t oper, TKGenInfo *info);

/* A unit as text shows it ("timecents", "abs cents", "cB", "0.1%"); "" for the units shown
 * without a word (sample modes, plain numbers, ranges, unused operators) and for values that are
 * no unit. Static text. */
TK_API const char *tkUnitName(uint32_t unit);

/* The SoundFont 2 name of `oper`, or "gen<N>" beyond the table, into `name`. */
TK_API TKErr tkGenNameGet(uint16_t oper, char name[TK_GEN_NAME_SIZE]);

/* The operator `text` names: a SoundFont 2 generator name in any letter case ("attackvolenv")
 * or a number from 0 to 65535. TK_ERR_SYNTAX for anything else (and *oper 0). */
TK_API TKErr tkGenOperFromText(const char *text, uint16_t *oper);

TARVO_EXTERN_C_END

#endif
