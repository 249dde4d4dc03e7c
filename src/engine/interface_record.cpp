// TarvoEngine: the exported interface record, its query function and the function table, whose
// entries come in the order of the table lines of src/exports.list (engine_table.inc is
// generated from them at configure time).
#include "tarvo.h"

namespace {

[[nodiscard]] SFErr engineQuery(uint32_t version, void **table);

}  // namespace

// An operation is stored as a plain address, as a host on any build reads the words.
#define TARVO_TABLE_ENTRY(name) reinterpret_cast<const void *>(&(name)),
#define TARVO_TABLE_MISSING(name) nullptr,

extern "C" TARVO_API const void *const TarvoEngine[2 + TARVO_ENGINE_OPERATIONS] = {
    reinterpret_cast<const void *>(&engineQuery),
    nullptr,
#include "engine_table.inc"
};

static_assert(TARVO_TABLE_SIZE == TARVO_ENGINE_OPERATIONS,
              "src/exports.list must give every entry of the TarvoEngine table");

namespace {

[[nodiscard]] SFErr engineQuery(uint32_t version, void **table) {
  if (version != TARVO_INTERFACE_VERSION) return SF_ERR_VERSION;
  *table = const_cast<void *>(static_cast<const void *>(&TarvoEngine[2]));
  return SF_OK;
}

}  // namespace
