// Zone making and linking shared by zone editing and the preset and instrument editing.
#pragma once

#include "model/records.h"
#include "model/zone_traits.h"

namespace tarvo {

// A new unlinked zone playing `target` (null: a global zone): ranges 0 to 127, one empty
// generator set, current, an empty modulator set, cursors null. The target's use count goes up
// by one. Null when memory runs out; nothing is changed then.
template <class Traits>
[[nodiscard]] SFZone *zoneMake(typename Traits::Target *target);

}  // namespace tarvo
