/* tarvokit: other formats of a bank. SoundFont 3 is SoundFont 2 with each sample stored as one
 * mono Ogg Vorbis stream in smpl, the form FluidSynth and MuseScore read: ifil 3.x, a sample
 * header's start and end are byte offsets of its stream within smpl, its loop points count from
 * the first decoded point, and its type has the bit TK_SAMPLE_OGG_VORBIS. ROM samples, and
 * samples without the bit, keep the SoundFont 2 form. TARVO32 reads and writes SoundFont 2 only;
 * these calls convert between the two, copying every other part of the file (INFO items, the
 * preset, instrument and zone records) as it stands. Part of kit.h; see there for the
 * conventions of every call. The library built without libsndfile (the Windows build) has
 * these calls, and they return TK_ERR_UNSUPPORTED. */
#ifndef TARVO_KIT_FORMATS_H
#define TARVO_KIT_FORMATS_H

#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

#define TK_SAMPLE_OGG_VORBIS 0x0010

/* Progress of a long call: `done` of `total` samples, called on the calling thread. */
typedef void (*TKProgressFn)(void *context, uint32_t done, uint32_t total);

typedef struct TKConvertOptions {
  uint32_t size;         /* sizeof(TKConvertOptions) */
  double quality;        /* SoundFont 2 to 3: Ogg Vorbis quality on oggenc's -q scale, 0 to 10 */
  uint32_t threads;      /* samples coded at once; 0: one per processor */
  TKProgressFn progress; /* may be null */
  void *context;         /* passed to progress */
} TKConvertOptions;

/* The default quality: FluidR3_GM (148 MB) becomes a SoundFont 3 bank of 19.7 MB. */
#define TK_SF3_DEFAULT_QUALITY 2.8

/* The SoundFont version the file states (its ifil item): 2 for SoundFont 2, 3 for SoundFont 3.
 * TK_ERR_FILE when it cannot be opened, TK_ERR_FORMAT when it is not a SoundFont bank; the
 * reason in words in *message (free it with tkFree; may be null). */
TK_API TKErr tkSoundFontVersion(const char *path, uint16_t *major, uint16_t *minor, char **message);

/* Converts the SoundFont 3 bank `in` to the SoundFont 2.01 bank `out`, created or replaced
 * (the caller chooses a path it may replace, such as a temporary name beside the target). Each
 * stream is decoded to 16-bit points (as FluidSynth decodes it, so the bank plays the same),
 * followed by the 46 zero points SoundFont 2 asks for; terminal records without a name get the
 * names SoundFont 2 readers expect ("EOP", "EOI", "EOS"). Streams are decoded on
 * `options->threads` threads. A null `options` takes the defaults. On failure nothing is left
 * at `out`, and *message names what is wrong (the sample, for a bad stream): TK_ERR_FORMAT for
 * a malformed bank (a stream cut short or not Ogg Vorbis, offsets past smpl, a loop past the
 * decoded end), TK_ERR_FILE when a file cannot be read or written. */
TK_API TKErr tkSf3ToSf2(const char *in, const char *out, const TKConvertOptions *options,
                        char **message);

/* Converts the SoundFont 2 bank `in` to the SoundFont 3.1 bank `out`: each RAM sample encoded
 * as one mono Ogg Vorbis stream at `options->quality` (from all 24 bits of a 2.04 bank's
 * samples), loop points made relative to the sample and kept inside it. Codes and the rule for
 * `out` as for tkSf3ToSf2. */
TK_API TKErr tkSf2ToSf3(const char *in, const char *out, const TKConvertOptions *options,
                        char **message);

/* ---- SFZ ----
 * tkBankToSfz writes the presets of `bank` as SFZ into the existing directory `dir`: every RAM
 * sample a preset plays as a mono WAV file in `dir`/samples/ (through sfSmplExport2Wave), and
 * the presets either all in the file `dir`/`bankFile`, each under a <master> header of its own,
 * or, when `bankFile` is null, one file each, "BBB-PPP NAME.sfz". Each region is one instrument
 * split that a preset layer reaches, with the generators of both levels combined as SoundFont 2
 * players combine them: key and velocity ranges, root key, tuning, sample offsets, loops and loop
 * modes, volume and modulation envelopes (the latter as filter and pitch envelopes), the two
 * LFOs, filter cutoff and resonance, pan, attenuation, effect sends and exclusive class (as group
 * and off_by). What SFZ cannot carry (modulators, keynumTo... generators, fixed keys and
 * velocities, modLfoToPitch, ROM samples) is listed in *report, one line per preset that loses
 * something: `preset 000:004 "Tine EP": not carried: keynumToVolEnvDecay, modulators` (free
 * it with tkFree; null when nothing is lost). Files of the same names in `dir` are replaced.
 * TK_ERR_FILE (with *message) when a file cannot be written, an engine code when a query or a
 * WAV export fails. */
TK_API TKErr tkBankToSfz(SFBankHandle bank, const char *dir, const char *bankFile, char **report,
                         char **message);

TARVO_EXTERN_C_END

#endif
