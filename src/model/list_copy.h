// Copies of generator lists, modulator lists and whole zones. Zone editing, the preset and
// instrument copies, zone instances and the imports between banks all copy through these.
#pragma once

#include "model/records.h"
#include "model/zone_traits.h"

namespace tarvo {

// Copies a list of SFGen or SFMod nodes into *outHead, keeping their order. When memory runs out
// it frees what it built, leaves *outHead null and returns 11.
template <class Node>
[[nodiscard]] SFErr nodeListCopy(const Node *head, Node **outHead);

// A new generator set, not linked into any chain (next null), holding copies of the generators
// of `src` in their order. 11 with *outSet null when memory runs out; nothing stays behind.
[[nodiscard]] SFErr genSetCopy(const SFInstance *src, SFInstance **outSet);

// A new unlinked zone with copies of the ranges, current generator set and modulators of
// `src`, the cursors on the first copied nodes, and no target. 11 with *outZone null when
// memory runs out; nothing stays behind.
[[nodiscard]] SFErr zoneCopyLists(const SFZone *src, SFZone **outZone);

// A new unlinked zone with the ranges and target of `src`, its current generator set as the
// copy's own and only set, and its modulators; the cursors stand on the first copied nodes. The
// target's use count goes up by one. 11 with *outZone null when memory runs out, and then
// nothing is changed.
template <class Traits>
[[nodiscard]] SFErr zoneCopy(const SFZone *src, SFZone **outZone);

// Copies every zone of a list, in order, with zoneCopy into *outHead (a new list). When memory
// runs out the copies made so far are freed (giving their use counts back), *outHead is left
// null and 11 is returned.
template <class Traits>
[[nodiscard]] SFErr zoneListCopy(const SFZone *head, SFZone **outHead);

}  // namespace tarvo
