// The boundary of every exported call: C++ failures inside become codes, never exceptions.
#pragma once

#include <new>

#include "tarvo/kit.h"

namespace tarvo::kit {

// An engine call (or a step of the library's own) failed with `code`; thrown inside the library
// only, and turned back into the code by guarded().
struct KitFailure {
  TKErr code;
};

// Throws KitFailure unless `code` is 0.
inline void must(TKErr code) {
  if (code != TK_OK) throw KitFailure{code};
}

// Runs `body` (which returns a TKErr) and turns whatever it throws into a code: running out of
// memory into TK_ERR_NOMEM, a KitFailure into its code, anything else into TK_ERR_INTERNAL.
template <class Body>
TKErr guarded(Body body) noexcept {
  try {
    return body();
  } catch (const KitFailure &f) {
    return f.code;
  } catch (const std::bad_alloc &) {
    return TK_ERR_NOMEM;
  } catch (...) {
    return TK_ERR_INTERNAL;
  }
}

}  // namespace tarvo::kit
