/* tarvokit: the companion library of TARVO32. It holds what a bank editor knows beyond the
 * engine's interface (generator names and units, modulator words, check and diff, bank trees,
 * other formats, why a file does not load), for the tool, the Python binding and any C host.
 * It is itself a host of TARVO32: it calls the engine through tarvo.h only.
 *
 * Conventions shared by every call of the library:
 * - A call returns a TKErr: 0 on success, one of the TK_ERR_... codes below (9000 and above),
 *   or an SFErr code of TARVO32 passed on unchanged from the engine call that failed.
 *   tkCodeName and tkCodeText give the name and sentence of either kind.
 * - Out-parameters are set to their null values first, before any check.
 * - Text the library hands out is either written into a buffer the caller owns (its size is
 *   named by a TK_..._SIZE constant) or returned as a `char **` that the caller frees with
 *   tkFree. Static text (names in tables) is returned as `const char *` and never freed.
 * - Nothing is thrown across the interface; a failure is a code.
 * This header includes every per-job header (tarvo/kit_<job>.h). */
#ifndef TARVO_KIT_H
#define TARVO_KIT_H

#include <stddef.h>
#include <stdint.h>

#include "tarvo/types.h"

#if defined(_WIN32)
#if defined(TARVO_BUILDING_KIT)
#define TK_API __declspec(dllexport)
#else
#define TK_API __declspec(dllimport)
#endif
#else
#define TK_API __attribute__((visibility("default")))
#endif

TARVO_EXTERN_C_BEGIN

typedef uint32_t TKErr;

/* X(name, value, plain sentence): the library's own codes, one a line. The values stay clear
 * of the engine's SFErr codes so that either kind can come back from a call. */
/* clang-format off */
#define TK_ERROR_TABLE(X) \
  X(TK_OK, 0, "The call succeeded.") \
  X(TK_ERR_ARGUMENT, 9000, "An argument is null or outside the values the call takes.") \
  X(TK_ERR_NOMEM, 9001, "Out of memory.") \
  X(TK_ERR_SYNTAX, 9002, "The text does not read as the value asked for.") \
  X(TK_ERR_RANGE, 9003, "The value is outside the range allowed for it.") \
  X(TK_ERR_UNKNOWN_GEN, 9004, "The generator operator is beyond the SoundFont 2 table.") \
  X(TK_ERR_NOT_AN_AMOUNT, 9005, "The generator holds a range or an index, not an amount.") \
  X(TK_ERR_FILE, 9006, "A file could not be read or written.") \
  X(TK_ERR_FORMAT, 9030, "The file is not a well-formed bank of the format the call reads.") \
  X(TK_ERR_UNSUPPORTED, 9031, "This build of the library cannot do that (it was built without libsndfile).") \
  X(TK_ERR_INTERNAL, 9099, "The library failed in a way it did not foresee.")
/* clang-format on */

#define TK_ERROR_ENUM_ENTRY(name, value, text) name = value,
enum { TK_ERROR_TABLE(TK_ERROR_ENUM_ENTRY) };
#undef TK_ERROR_ENUM_ENTRY

/* Frees text (or any block) the library handed out through a `char **`; null is ignored. */
TK_API void tkFree(void *block);

/* The library's version, "MAJOR.MINOR": the project version it was built with, the same as
 * TARVO_VERSION of the TARVO32 it was built against. Static text. */
TK_API const char *tkVersion(void);

/* The name ("TK_ERR_SYNTAX", "SF_ERR_FORMAT") and the plain sentence of a code of the library
 * or of the engine; null for a code that neither table holds. Static text. */
TK_API const char *tkCodeName(TKErr code);
TK_API const char *tkCodeText(TKErr code);

TARVO_EXTERN_C_END

#include "tarvo/kit_formats.h"
#include "tarvo/kit_modwords.h"
#include "tarvo/kit_names.h"
#include "tarvo/kit_probe.h"
#include "tarvo/kit_review.h"
#include "tarvo/kit_walk.h"

#endif
