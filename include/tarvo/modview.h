/* Default and effective modulators: the SoundFont 2 default modulators, the merged view of the
 * modulators acting on a selection of zones, and the paired view of sample-offset modulators. */
#ifndef TARVO_MODVIEW_H
#define TARVO_MODVIEW_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* The enumeration state of a merged view. There is one per view kind (layers, splits) for the
 * whole process: a first-call starts it afresh, ending any enumeration of the same kind. */
struct SFModViewState;
typedef struct SFModViewState *SFModViewHandle;
/* The one state of the paired view. */
struct SFPairViewState;
typedef struct SFPairViewState *SFPairViewHandle;

/* Kinds of the entries of a merged view. */
#define SF_MODKIND_DEFAULT 0u /* a default modulator (split view only) */
#define SF_MODKIND_GLOBAL 1u  /* a modulator of the global zone */
#define SF_MODKIND_SHARED 2u  /* a modulator that the selected zones share */

/* ---- Default modulators ----
 * Ten records, the SoundFont 2.01 defaults in its order (the pitch-wheel entry goes to fineTune,
 * 52). A record matches an entry at the instrument level: destination and transform equal, the
 * sources (and the amount sources) equal or both without a controller (low eight bits 0). A null
 * record gives 1. */

/* The preset level has no defaults: sets the record's amount to 0. */
TARVO_API SFErr sfLayerGetMasterDefaultModAmount(SFModRec *mod);
/* Sets the record's amount to that of the first entry it matches, 0 when it matches none. */
TARVO_API SFErr sfSplitGetMasterDefaultModAmount(SFModRec *mod);
/* Writes entry 0. */
TARVO_API SFErr sfSplitGetFirstMasterDefaultModulator(SFModRec *outMod);
/* The record is the cursor: the entry among 0 to 8 it matches is replaced by the following
 * entry. 702 when it matches none of them (after entry 9, the end). */
TARVO_API SFErr sfSplitGetNextMasterDefaultModulator(SFModRec *mod);

/* ---- Effective modulators of a selection of zones ----
 * `global` is the owner's global zone or null; `zones` the `count` selected zones (the global
 * zone is not expected among them). The view yields, in phases:
 *   0 (splits only) the defaults that neither the global zone nor any selected zone overrides
 *     (holds a matching modulator), with the table's amount;
 *   1 the global zone's modulators that no selected zone overrides;
 *   2 with one zone its modulators; with several, the modulators of the first zone that every
 *     other zone holds too, with the average amount (32-bit signed sum divided by count towards
 *     zero, zones with amount 0 counted).
 * Layers match modulators by exact identity, splits by the instrument-level rule. A modulator
 * with amount 0 is hidden unless its destination is 42; a modulator the zones share is shown
 * when the sum is not 0 or another zone holds it with a nonzero amount (or it is the placeholder
 * source 0, destination 42, amount source 0). The views walk the global and the first zone with
 * those zones' own modulator cursors: between the calls of one enumeration, do not walk or edit
 * those zones' modulators. A null zone holds nothing.
 * Results: 0 with the entry and its kind (SF_MODKIND_...); 1 when neither a global zone nor any
 * selected zone is given (or `zones` is null with a count, or an out pointer is null, or the
 * handle is not this view's state); 702 when the view is empty; 703 at the end. */
TARVO_API SFErr sfLayerGetFirstModEx(SFLayerHandle global, const SFLayerHandle *zones,
                                     uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                     SFModViewHandle *outState);
TARVO_API SFErr sfLayerGetNextModEx(SFLayerHandle global, const SFLayerHandle *zones,
                                    uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                    SFModViewHandle state);
TARVO_API SFErr sfSplitGetFirstModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                     uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                     SFModViewHandle *outState);
TARVO_API SFErr sfSplitGetNextModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                    uint16_t count, SFModRec *outMod, uint32_t *outKind,
                                    SFModViewHandle state);

/* ---- Paired sample-offset modulators ----
 * Walks the split view and joins each fine sample-offset modulator (destinations 0 to 3) with
 * its coarse partner (4, 12, 45, 50: same source, amount source and transform by the
 * instrument-level rule) into one entry: the record holds the first of the two as the view gave
 * it, with the pair index (0 start, 1 end, 2 loop start, 3 loop end) as destination and amount
 * 0; the combined amount is coarse x 32768 + fine; the kind is the partner's (the entry's own
 * when it has none). Pairs come by pair index, then in view order. Runs the split view, so a
 * split-view enumeration in progress is ended. Do not edit the zones between the calls.
 * Results: 0; 702 when the split view is empty (also with no zones at all); 703 when no pair is
 * left (a first-call: the view holds no sample-offset modulator); 11 when a view of more than
 * 256 sample-offset entries needs memory for its marks that cannot be had; 1 for a null out
 * pointer. */
TARVO_API SFErr sfSplitGetFirstPairModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                         uint16_t count, SFModRec *outMod, int32_t *outAmount,
                                         uint32_t *outKind, SFPairViewHandle *outState);
TARVO_API SFErr sfSplitGetNextPairModEx(SFSplitHandle global, const SFSplitHandle *zones,
                                        uint16_t count, SFModRec *outMod, int32_t *outAmount,
                                        uint32_t *outKind);

TARVO_EXTERN_C_END

#endif
