/* Calls of Tarvo's own beyond the operations of the SoundFont engine interface. They are
 * exported by name only: the function table of TarvoEngine does not hold them. */
#ifndef TARVO_EXTENSIONS_H
#define TARVO_EXTENSIONS_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* ---- Stored names ----
 * A SoundFont 2 file may hold two presets, two instruments or two samples of the same name
 * (FluidR3_GM has two samples named "PalmMuted Guitar Bb"). Every ordinary naming call keeps
 * names unique within a bank: sfPresetNew, sfPresetSetName, sfInstrNew, sfInstrSetName and
 * sfSmplSetData item 1 refuse a name in use (252, 402, 606), and sfImportSmplWave gives a copy
 * number to a name in use. A host that rebuilds such a file record by record (tarvo pack does)
 * cannot give it its names back with them.
 *
 * These calls store the record's 20-byte name exactly as given, the first 20 bytes of `name`
 * as they stand (a 20-character name has no terminator), and set its copy number to 0, so the
 * display name is the stored name. The name is NOT compared with the other names of the bank:
 * two records may then show the same name, and the ordinary calls go on refusing it for any
 * further record. The record must be in the bank's list (the list is walked, as sfPresetDelete,
 * sfInstrDelete and sfSmplDelete walk it): 250 (preset), 400 (instrument) or 600 (sample) when
 * it is not, or when `bank` is null. 0 on success; a refused call changes nothing. */
TARVO_API SFErr tarvoPresetSetStoredName(SFBankHandle bank, SFPresetHandle preset,
                                         const char name[20]);
TARVO_API SFErr tarvoInstrSetStoredName(SFBankHandle bank, SFInstrHandle instr,
                                        const char name[20]);
TARVO_API SFErr tarvoSmplSetStoredName(SFBankHandle bank, SFSmplHandle sample, const char name[20]);

/* ---- Preset header fields ----
 * A preset's file record (phdr) holds three 32-bit fields beside its name and numbers: library,
 * genre and morphology. They are reserved for libraries of presets and no synthesizer acts on
 * them, but banks carry values there (FluidR3_GM has them in 109 presets), a load keeps them and
 * a save writes them back. No call of the engine interface reads or sets them, and a preset
 * made by sfPresetNew or sfPresetCopy has 0 in all three.
 *
 * tarvoPresetGetHeaderFields gives the three values as stored; tarvoPresetSetHeaderFields
 * stores them, and the next save writes them. The preset must be in the bank's list (the list is
 * walked): 250 when it is not, or when `bank` or `preset` is null, and the outputs are then 0.
 * The get call gives 250 too when an output pointer is null. 0 on success. */
TARVO_API SFErr tarvoPresetGetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                           uint32_t *library, uint32_t *genre,
                                           uint32_t *morphology);
TARVO_API SFErr tarvoPresetSetHeaderFields(SFBankHandle bank, SFPresetHandle preset,
                                           uint32_t library, uint32_t genre, uint32_t morphology);

/* ---- Why a file does not load ----
 * sfOpen, sfLoadInfo and sfLoadFile return one code for every kind of malformed file (4096,
 * or 2 for a file cut short). Each of them also notes the first fault it finds in the file:
 * which rule the file breaks, in which chunk and record, at which byte, with the numbers
 * involved. tarvoLoadFault reads that note:
 *   - `bank` null: the note of the most recent sfOpen (which cannot leave a bank behind when
 *     it fails); each sfOpen replaces it.
 *   - a bank: the note of its most recent sfLoadInfo or sfLoadFile.
 * A load can also pass over a fault and succeed: a record chunk that is not a whole number of
 * records is skipped (its list stays empty). When nothing else goes wrong the note then names
 * that chunk with `code` 0; when the load later fails because the chunk's records are missing
 * (a zone without its bag, a split whose sample is not there), the note names the skipped chunk
 * as the cause, not what failed later.
 * The note holds no pointers and stays valid until the next such call (or, for a bank, until
 * it is released). 0 on success; 1 when `out` is null. */

/* Rules, the value of `rule`. What `found` and `limit` hold is said per rule. */
enum {
  TARVO_FAULT_NONE = 0,            /* nothing was found wrong */
  TARVO_FAULT_OPEN = 1,            /* the file cannot be opened (code 3) */
  TARVO_FAULT_READ = 2,            /* a read or seek failed at `offset` (code 2) */
  TARVO_FAULT_MEMORY = 3,          /* memory ran out (code 11) */
  TARVO_FAULT_SHORT_HEADER = 4,    /* the file ends before its 12-byte RIFF header; found:
                                      the file's length */
  TARVO_FAULT_NOT_RIFF = 5,        /* the file does not start with "RIFF"; found: its first four
                                      bytes as a little-endian id */
  TARVO_FAULT_FORM_TYPE = 6,       /* a RIFF form other than sfbk; found: its form type as an id */
  TARVO_FAULT_CUT_SHORT = 7,       /* the RIFF form claims more than the file holds: found: the
                                      bytes the RIFF header counts (its size + 8), limit: the
                                      file's length; chunk: the chunk that passes the end */
  TARVO_FAULT_CHUNK_PAST_FILE = 8, /* a chunk's data passes the end of the file; found: where
                                      it would end, limit: the file's length */
  TARVO_FAULT_CHUNK_TOO_BIG = 9,   /* a chunk does not fit its container: found: its size
                                      with its header, limit: the bytes left in the container */
  TARVO_FAULT_TRAILING_BYTES = 10, /* fewer than 8 bytes left in a container, too few for a
                                      chunk header; found: the bytes left; chunk: the container */
  TARVO_FAULT_LIST_TOO_SMALL = 11, /* a LIST chunk too small for its form type; found: its size */
  TARVO_FAULT_NO_INFO = 12,        /* the RIFF form holds no INFO list */
  TARVO_FAULT_VERSION_SIZE = 13,   /* an ifil or iver chunk whose size is not 4; found: its size */
  TARVO_FAULT_VERSION = 14,        /* ifil names no version 2 (or the INFO list has no ifil):
                                      found: the major version, limit: the minor */
  TARVO_FAULT_NO_SDTA = 15,        /* the RIFF form holds no sdta list */
  TARVO_FAULT_SECOND_PDTA = 16,    /* a second pdta list with records of its own */
  TARVO_FAULT_NOT_WHOLE = 17,      /* a record chunk that is not a whole number of records (or
                                      a header or bag chunk without its terminal record), skipped:
                                      found: its size, limit: the record size */
  TARVO_FAULT_SAMPLE_ORDER = 18,   /* a sample that starts before the previous one ends (sample
                                      data samples only): found: its start, limit: the previous
                                      sample's end */
  TARVO_FAULT_SAMPLE_PAST_DATA = 19, /* a sample that ends past the smpl data: found: its end in
                                      points, limit: the smpl data's size in bytes (the loader
                                      holds the end against the bytes) */
  TARVO_FAULT_HEADER_BAGS = 20,      /* a preset or instrument whose following header has a lower
                                        bag index: found: the following index, limit: its own */
  TARVO_FAULT_NO_TERMINAL = 21,      /* a preset or instrument without a following header (no
                                        terminal record) */
  TARVO_FAULT_BAG_MISSING = 22,      /* a zone whose bag record, or the bag after it that bounds
                                        its generators, is missing: found: the bag index needed,
                                        limit: the bags the chunk holds */
  TARVO_FAULT_BAG_GENS = 23,         /* generator indices of two bags that go down: found: the
                                        following bag's index, limit: this bag's */
  TARVO_FAULT_BAG_MODS = 24,         /* the same for modulator indices */
  TARVO_FAULT_GENS_RUN_OUT = 25,     /* a zone's generators run past the generator chunk: found:
                                        the index after its last generator, limit: the
                                        generators the chunk holds */
  TARVO_FAULT_MODS_RUN_OUT = 26,     /* the same for modulators */
  TARVO_FAULT_TARGET = 27            /* a zone that plays an instrument (pgen) or sample (igen)
                                        that does not exist: found: its index, limit: how many
                                        the bank has */
};

/* `record` and `zone` when the fault lies in no record or zone. */
#define TARVO_FAULT_NO_INDEX 0xFFFFFFFFu

typedef struct TarvoLoadFault {
  uint32_t code;         /* what the call returned (0: the load succeeded past a skipped chunk) */
  uint32_t rule;         /* TARVO_FAULT_... */
  char chunk[4];         /* id of the chunk the fault lies in ("pbag", "ifil", "RIFF"), zero bytes
                            when it lies in none */
  uint32_t record;       /* index of the record in that chunk, from 0 (TARVO_FAULT_NO_INDEX) */
  uint64_t offset;       /* file offset of the bytes at fault: the record, else the chunk header */
  uint64_t found;        /* the value the file holds (see the rule) */
  uint64_t limit;        /* the bound it breaks (see the rule) */
  char name[20];         /* stored name of the preset, instrument or sample concerned, zero bytes
                            when none (not terminated when it is 20 characters long) */
  uint32_t zone;         /* the zone of that preset or instrument, from 0 (TARVO_FAULT_NO_INDEX) */
  uint16_t bankNumber;   /* of the preset concerned, else 0 */
  uint16_t presetNumber; /* of the preset concerned, else 0 */
  uint32_t reserved;     /* 0; keeps the record 72 bytes on every build */
} TarvoLoadFault;

TARVO_API SFErr tarvoLoadFault(SFBankHandle bank, TarvoLoadFault *out);

/* ---- Size of the sample data ----
 * The sizes in bytes of the smpl and sm24 data of the bank's source file, as its load found
 * them (0 when the bank has none, as a bank made by sfNew). A loaded sample may end past the
 * smpl data counted in points (the loader holds a sample's end against the size in bytes), and
 * a host that checks banks needs the size to see it. 0 on success; 1 when `bank` is null,
 * and the outputs are then 0. Either output may be null. */
TARVO_API SFErr tarvoBankGetSampleDataSize(SFBankHandle bank, uint32_t *smplBytes,
                                           uint32_t *sm24Bytes);

/* ---- Record order ----
 * The writer writes presets, instruments and samples in the order of the bank's lists; a loaded
 * bank holds them in file order, and every call that makes a record puts it first (a new RAM
 * sample first after the ROM samples). A host that makes a bank out of a loaded one, rather
 * than record by record (tarvo split keeps one preset and what it plays), needs the order the
 * records would have had if made anew.
 *
 * tarvoInstrMoveToHead makes the instrument the first of the bank's instrument list;
 * tarvoSmplMoveToHead makes a RAM sample the first of the bank's samples after its ROM samples,
 * where sfImportSmplSF2 puts a new one. Nothing else of the records changes. The record must be
 * in the bank's list: 400 (instrument) or 600 (sample) when it is not, or when `bank` is null;
 * a ROM sample gives 1 and stays where it is. 0 on success. */
TARVO_API SFErr tarvoInstrMoveToHead(SFBankHandle bank, SFInstrHandle instr);
TARVO_API SFErr tarvoSmplMoveToHead(SFBankHandle bank, SFSmplHandle sample);

TARVO_EXTERN_C_END

#endif
