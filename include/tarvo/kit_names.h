/* tarvokit: the SoundFont 2 generators by name (operators 0 to 60), the unit each amount is
 * counted in, the range SoundFont 2.04 allows it, and amounts as a person reads and types them:
 * seconds and hertz in an instrument, factors in a preset (where amounts add to the
 * instrument's), decibels, percent, whole numbers for the rest. Times and frequencies go
 * through the engine's own conversions, so the figures agree with what the engine computes. */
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

/* Where a generator is: in a preset zone (layer) amounts are added to the instrument's, so a
 * time or a frequency there is a factor, not seconds or hertz. */
#define TK_LEVEL_PRESET 0u
#define TK_LEVEL_INSTRUMENT 1u

/* The range SoundFont 2.04 gives the generator's amount, in stored units: in an instrument the
 * amount itself (-1 included for keynum, velocity and overridingRootKey, which it means "none");
 * in a preset, where the amount is added to the instrument's, any change that keeps some
 * amount of the range inside it (from -(max - min) to max - min). A bound the format leaves
 * open is the bound of the 16-bit amount. TK_ERR_NOT_AN_AMOUNT for the instrument, sampleID,
 * keyRange and velRange generators; TK_ERR_UNKNOWN_GEN for unused operators and those beyond
 * the table; both with 0 in *min and *max. */
TK_API TKErr tkGenRangeGet(uint16_t oper, uint32_t level, int32_t *min, int32_t *max);

/* TKGenReading.has: which figures beside the text the reading holds. */
#define TK_READING_SECONDS 1u /* timecents in an instrument */
#define TK_READING_HERTZ 2u   /* absolute cents in an instrument */
#define TK_READING_FACTOR 4u  /* timecents or absolute cents in a preset: 2^(amount/1200) */
#define TK_READING_RANGE 8u   /* keyRange, velRange: lo and hi */

/* Room for any text of a reading with its terminator. */
#define TK_GEN_TEXT_SIZE 96u

/* One generator as a person reads it. */
typedef struct TKGenReading {
  int32_t amount;   /* signed, or unsigned for indices; ranges give lo + 256 * hi */
  uint32_t has;     /* TK_READING_... */
  double seconds;   /* with TK_READING_SECONDS */
  double hertz;     /* with TK_READING_HERTZ */
  double factor;    /* with TK_READING_FACTOR */
  uint8_t lo, hi;   /* with TK_READING_RANGE */
  const char *unit; /* the unit word of the text ("timecents", "cents" for a preset's factor of
                       absolute cents, "" for none); static */
  char text[TK_GEN_TEXT_SIZE]; /* "-7973 timecents (0.010 s)", "-1200 timecents (x0.5)",
                                  "-500 (-50.0%)"; a preset's instrument-only generator ends in
                                  " (ignored in a preset)" */
} TKGenReading;

/* Reads the stored 16-bit `amount` of generator `oper` at `level` (TK_LEVEL_...). Every operator
 * and amount has a reading (an operator beyond the table reads as a plain number); only a null
 * `reading` or an unknown level fails (TK_ERR_ARGUMENT), or a conversion the engine refuses. */
TK_API TKErr tkGenAmountToText(uint16_t oper, uint16_t amount, uint32_t level,
                               TKGenReading *reading);

/* tkGenAmountFromText flags. */
#define TK_AMOUNT_ANY_RANGE 1u /* store any amount that fits 16 bits, inside its range or not */

/* The stored 16-bit amount of generator `oper` for `text` at `level`, in the unit a reading
 * prints: in an instrument seconds for times ("0.5", "0.5s", "500ms") and hertz for frequencies
 * ("440", "440Hz"); in a preset a factor for both ("2", "x0.5"); decibels for centibels ("6",
 * "6dB"), percent for 0.1 % units ("50", "50%"), whole numbers for the rest (semitones, cents,
 * sample points, keys, ...), each optionally followed by its unit word, in any letter case.
 * "raw:N" gives the stored amount N itself (-32768 to 65535), in range or not. An amount
 * outside the generator's range (tkGenRangeGet) is refused with TK_ERR_RANGE unless `flags`
 * holds TK_AMOUNT_ANY_RANGE. Refusals: TK_ERR_SYNTAX (text that does not read), TK_ERR_RANGE
 * (past 16 bits, or outside the range), TK_ERR_NOT_AN_AMOUNT (ranges and indices are no
 * amounts); `message` (when not null) then receives a sentence for a person, freed with tkFree:
 * "pan takes a share in percent from -50% to 50%, not '150%' (raw:N gives the stored amount)".
 * It is null on success, and *amount 0 on failure. */
TK_API TKErr tkGenAmountFromText(uint16_t oper, const char *text, uint32_t level, uint32_t flags,
                                 uint16_t *amount, char **message);

TARVO_EXTERN_C_END

#endif
