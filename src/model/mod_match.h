// When two modulator records stand for the same modulator. Presets compare all four identity
// fields exactly; instruments let two sources (and two amount sources) that name no controller
// match whatever their direction, polarity and type bits. The amount is never compared.
#pragma once

#include <cstdint>

#include "tarvo/types.h"

namespace tarvo {

inline constexpr std::uint16_t kModDestReserved = 42;  // generator number SoundFont 2 reserves

// The identity of a modulator within one zone: source, destination, amount source, transform.
[[nodiscard]] inline bool modSameIdentity(const SFModRec &a, const SFModRec &b) {
  return a.srcOper == b.srcOper && a.destOper == b.destOper && a.amtSrcOper == b.amtSrcOper &&
         a.transOper == b.transOper;
}

// Two source operators match at the instrument level when they are equal or when neither names
// a controller (index and controller flag, the low eight bits, both 0).
[[nodiscard]] inline bool modSourceLooseMatch(std::uint16_t a, std::uint16_t b) {
  return a == b || ((a & 0xFF) == 0 && (b & 0xFF) == 0);
}

[[nodiscard]] inline bool modInstrumentMatch(const SFModRec &a, const SFModRec &b) {
  return a.destOper == b.destOper && a.transOper == b.transOper &&
         modSourceLooseMatch(a.srcOper, b.srcOper) &&
         modSourceLooseMatch(a.amtSrcOper, b.amtSrcOper);
}

// A modulator with amount 0 does nothing and is hidden from the merged views, unless its
// destination is the reserved generator 42.
[[nodiscard]] inline bool modShown(const SFModRec &m) {
  return m.destOper == kModDestReserved || m.amount != 0;
}

// The reserved record that stands in a zone only to be shared across a selection.
[[nodiscard]] inline bool modPlaceholder(const SFModRec &m) {
  return m.srcOper == 0 && m.destOper == kModDestReserved && m.amtSrcOper == 0;
}

}  // namespace tarvo
