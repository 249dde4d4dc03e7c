/* tarvokit: bulk reads for bindings and hosts that read a whole bank. One call returns a
 * record's fields with its zones, or a zone's ranges, target and generators, where the engine's
 * interface takes a call per field and per generator: a binding whose every call costs far more
 * than the engine's work (ctypes) reads a bank in a call per record and per zone. Each read is
 * made of the engine's own queries and gives exactly what they give, in the same order. */
#ifndef TARVO_KIT_WALK_H
#define TARVO_KIT_WALK_H

#include "tarvo/kit.h"

TARVO_EXTERN_C_BEGIN

/* A preset's or an instrument's fields and how many zones it has. */
typedef struct TKOwnerRead {
  char name[21];         /* the display name as sfPresetGetName writes it, zero-terminated */
  uint16_t bankNumber;   /* a preset's numbers; 0 for an instrument */
  uint16_t presetNumber; /* */
  uint32_t zoneCount;    /* the layers or splits, the global one included */
} TKOwnerRead;

/* A zone's ranges, target and how many generators it holds. */
typedef struct TKZoneRead {
  SFGenRec keyRange; /* as sfLayerGetKeyRange gives it: low and high key in the amount bytes */
  SFGenRec velRange; /* as sfLayerGetVelRange gives it */
  void *target;      /* a layer's instrument, a split's sample; null for the global zone */
  uint32_t genCount; /* the generators of the zone's current set */
} TKZoneRead;

/* The preset's (instrument's) fields, and the handles of its first `capacity` zones in list
 * order into `zones` (null when `capacity` is 0). `read->zoneCount` is how many it has: a caller
 * whose array was too small calls again with room for them all. A name whose copy number is
 * above 999 is given as stored, as sfPresetGetName gives it. TK_ERR_ARGUMENT for a null record
 * or `read`; an engine code when a query fails. */
TK_API TKErr tkPresetRead(SFPresetHandle preset, TKOwnerRead *read, SFLayerHandle *zones,
                          uint32_t capacity);
TK_API TKErr tkInstrRead(SFInstrHandle instr, TKOwnerRead *read, SFSplitHandle *zones,
                         uint32_t capacity);

/* The layer's (split's) ranges and target, and its first `capacity` generators in the zone's
 * order into `gens` (null when `capacity` is 0); `read->genCount` is how many it holds, as for
 * the zones above. It runs the zone's generator walk to its end, so a walk of the same zone in
 * progress is not continued afterwards. */
TK_API TKErr tkLayerRead(SFLayerHandle layer, TKZoneRead *read, SFGenRec *gens, uint32_t capacity);
TK_API TKErr tkSplitRead(SFSplitHandle split, TKZoneRead *read, SFGenRec *gens, uint32_t capacity);

TARVO_EXTERN_C_END

#endif
