// The library's version and the names and sentences of result codes, its own and the engine's.
#include "tarvo.h"
#include "tarvo/kit.h"

namespace {

struct CodeEntry {
  TKErr code;
  const char *name;
  const char *sentence;
};

#define TARVO_KIT_CODE_ENTRY(name, value, text) {value, #name, text},
// The engine's table first: TK_OK and SF_OK share 0, and 0 reads as the engine names it.
constexpr CodeEntry kCodes[] = {TARVO_ERROR_TABLE(TARVO_KIT_CODE_ENTRY)
                                    TK_ERROR_TABLE(TARVO_KIT_CODE_ENTRY)};
#undef TARVO_KIT_CODE_ENTRY

const CodeEntry *findCode(TKErr code) {
  for (const CodeEntry &e : kCodes) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

extern "C" {

TK_API const char *tkVersion(void) { return TARVO_VERSION; }

TK_API const char *tkCodeName(TKErr code) {
  const CodeEntry *e = findCode(code);
  return e != nullptr ? e->name : nullptr;
}

TK_API const char *tkCodeText(TKErr code) {
  const CodeEntry *e = findCode(code);
  return e != nullptr ? e->sentence : nullptr;
}

}  // extern "C"
