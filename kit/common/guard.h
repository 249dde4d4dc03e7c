// The boundary of every exported call: C++ failures inside become codes, never exceptions.
#pragma once

#include <new>

#include "tarvo/kit.h"

namespace tarvo::kit {

// Runs `body` (which returns a TKErr) and turns whatever it throws into a code: running out of
// memory into TK_ERR_NOMEM, anything else into TK_ERR_INTERNAL.
template <class Body>
TKErr guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    return TK_ERR_NOMEM;
  } catch (...) {
    return TK_ERR_INTERNAL;
  }
}

}  // namespace tarvo::kit
