// Making and freeing the records of a bank.
#pragma once

#include "model/node_list.h"
#include "model/records.h"
#include "model/zone_traits.h"

namespace tarvo {

// A cleared bank with no files open (srcFile and dstFile -1); null when memory runs out.
[[nodiscard]] SFBank *bankAlloc();
// Frees the bank and everything it owns, in release order: closes srcFile, frees the path, the
// INFO texts, the foreign-chunk references, presets, instruments and samples, deletes the files
// of tempFiles, then the bank record.
void bankFree(SFBank *bank);

// Ends every search of a bank's records that is in progress (the searches keep their position
// between calls, process-wide); called before the bank is freed. Defined with the searches.
void searchesForgetBank(const SFBank *bank);

// Sets a zone up empty: ranges 0 to 127, the given target (not counted), only its own empty
// generator set, current, and an empty modulator set; cursors null.
void zoneInit(SFZone *zone, void *target);

void genListFree(SFGen *head);
void modListFree(SFMod *head);
// Frees a chain of generator sets with their generators, from `head` on.
void instanceChainFree(SFInstance *head);
// Frees every generator set of the zone's chain and its modulators, leaving the zone empty.
void zoneFreeContents(SFZone *zone);

// Frees a zone that is already unlinked; its target's use count goes down by one.
template <class Traits>
void zoneFree(SFZone *zone);
// Frees the zone list of an owner, head first, each zone as zoneFree does.
template <class Traits>
void zoneListFree(SFZone *head);

// Free an unlinked record with all it owns (its zones lower their targets' use counts).
void presetFree(SFPreset *preset);
void instrFree(SFInstr *instr);
void sampleFree(SFSmpl *sample);
void chunkRefListFree(SFChunkRef *head);

}  // namespace tarvo
