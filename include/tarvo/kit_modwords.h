/* tarvokit: SoundFont 2 modulator fields in words, both the short words that read back (what
 * `tarvo mods` prints and `tarvo set-mod` takes) and the longer descriptions of `tarvo show`.
 *
 * Short words; every field also takes its raw number (decimal, or hexadecimal with 0x):
 *   source, amount source: NAME [bipolar] [[-]CURVE]
 *     NAME   none, velocity, key, polypressure, pressure, pitchwheel, wheelrange, link, ccN
 *            (MIDI controller N), gcN (another general controller N)
 *     CURVE  linear, concave, convex, switch, or typeN; a leading '-' makes the source run
 *            from its maximum to its minimum (the words negative and positive say the same)
 *     e.g. "cc1", "velocity -concave", "pitchwheel bipolar", "cc10 bipolar"
 *   destination: a generator's SoundFont 2 name (case does not matter), "genN", or "modN"
 *     (the amount of the N-th modulator of the zone)
 *   transform: linear, abs (absolute value), or its number
 * Descriptions: "Note-On Velocity, concave, unipolar, negative", "CC 7 (Volume), linear, ...",
 * "initialAttenuation", "modulator 2", "absolute value". */
#ifndef TARVO_KIT_MODWORDS_H
#define TARVO_KIT_MODWORDS_H

#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

/* Which field of a modulator record: a source (the source or the amount source), the
 * destination, the transform. */
#define TK_MOD_SOURCE 0u
#define TK_MOD_DEST 1u
#define TK_MOD_TRANSFORM 2u

/* Room for any words or description of a field with its terminator. */
#define TK_MOD_TEXT_SIZE 96u

/* The short words of `value` as field `field`, into `words`. TK_ERR_ARGUMENT for an unknown
 * field or a null buffer. */
TK_API TKErr tkModFieldToWords(uint32_t field, uint16_t value, char words[TK_MOD_TEXT_SIZE]);

/* The value that `text` gives field `field` (short words or a raw number); TK_ERR_SYNTAX, with
 * *value 0, for a text that is neither. */
TK_API TKErr tkModFieldFromWords(uint32_t field, const char *text, uint16_t *value);

/* The description of `value` as field `field`, into `text`. */
TK_API TKErr tkModFieldDescribe(uint32_t field, uint16_t value, char text[TK_MOD_TEXT_SIZE]);

/* The sample offsets of the paired view of offset modulators, by number: "start", "end",
 * "loopstart", "loopend"; "?" beyond. Static text. */
TK_API const char *tkModPairOffsetWord(uint16_t pair);

TARVO_EXTERN_C_END

#endif
