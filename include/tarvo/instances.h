/* Zone instances: alternative generator sets of a zone. */
#ifndef TARVO_INSTANCES_H
#define TARVO_INSTANCES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* A zone holds its own generator set and a chain of further sets (instances); exactly one of
 * them is current: the one that the generator walk reads, generator editing changes and a save
 * writes. Whenever the current set changes, the generator walk restarts at its first generator.
 * Split twins return 500, 501, 502 in place of 350, 351, 352. */

/* The current set. Always 0. */
TARVO_API SFErr sfLayerInstanceGetCurr(SFLayerHandle layer, SFInstanceHandle *outInstance);
TARVO_API SFErr sfSplitInstanceGetCurr(SFSplitHandle split, SFInstanceHandle *outInstance);
/* The zone's own set, the first of its chain. Always 0. */
TARVO_API SFErr sfLayerInstanceGetFirst(SFLayerHandle layer, SFInstanceHandle *outInstance);
TARVO_API SFErr sfSplitInstanceGetFirst(SFSplitHandle split, SFInstanceHandle *outInstance);
/* The following set of the chain; 350 (500) and null at the end. */
TARVO_API SFErr sfLayerInstanceGetNext(SFInstanceHandle instance, SFInstanceHandle *outInstance);
TARVO_API SFErr sfSplitInstanceGetNext(SFInstanceHandle instance, SFInstanceHandle *outInstance);
/* A new empty set right after the own set; it does not become current. 11. */
TARVO_API SFErr sfLayerInstanceNew(SFLayerHandle layer, SFInstanceHandle *outInstance);
TARVO_API SFErr sfSplitInstanceNew(SFSplitHandle split, SFInstanceHandle *outInstance);
/* A new set right after the own set holding a copy of the generators of `src` (a set of any
 * zone). 11. */
TARVO_API SFErr sfLayerInstanceCopy(SFInstanceHandle src, SFLayerHandle layer,
                                    SFInstanceHandle *outInstance);
TARVO_API SFErr sfSplitInstanceCopy(SFInstanceHandle src, SFSplitHandle split,
                                    SFInstanceHandle *outInstance);
/* Makes the set current. Already current: 0 and nothing changes. 352 (502) when the set is not
 * in the zone's chain. */
TARVO_API SFErr sfLayerInstanceSetCurr(SFLayerHandle layer, SFInstanceHandle instance);
TARVO_API SFErr sfSplitInstanceSetCurr(SFSplitHandle split, SFInstanceHandle instance);
/* Deletes a set that is not current: 351 (501) for the current set, 352 (502) when it is not in
 * the chain. Deleting the own set moves the first set of the chain into it (the own set's handle
 * stays valid and now stands for those generators; the moved set's handle is dead); if that set
 * was current, the own set is current afterwards. */
TARVO_API SFErr sfLayerInstanceDel(SFLayerHandle layer, SFInstanceHandle instance);
TARVO_API SFErr sfSplitInstanceDel(SFSplitHandle split, SFInstanceHandle instance);
/* Keeps the current generators as the zone's own set, deletes every other set and makes the own
 * set current. Always 0. */
TARVO_API SFErr sfLayerInstanceKeepCurr(SFLayerHandle layer);
TARVO_API SFErr sfSplitInstanceKeepCurr(SFSplitHandle split);

TARVO_EXTERN_C_END

#endif
