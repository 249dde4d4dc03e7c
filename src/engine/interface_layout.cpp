// The records that cross the interface keep their documented layouts. Records without pointers
// have the same bytes on every build; records with pointers and the handles have their
// documented offsets on the 32-bit build (TARVO32.dll), where a pointer is a 32-bit word.
#include <cstddef>
#include <cstdint>

#include "tarvo.h"
#include "tarvo/manager.h"

static_assert(sizeof(SFGenRec) == 4 && offsetof(SFGenRec, amount) == 2);
static_assert(sizeof(SFModRec) == 10);
static_assert(offsetof(SFModRec, srcOper) == 0 && offsetof(SFModRec, destOper) == 2 &&
              offsetof(SFModRec, amount) == 4 && offsetof(SFModRec, amtSrcOper) == 6 &&
              offsetof(SFModRec, transOper) == 8);
static_assert(sizeof(SFErr) == 4);

#if UINTPTR_MAX == 0xFFFFFFFFu
// Handles are 32-bit values.
static_assert(sizeof(SFBankHandle) == 4 && sizeof(SFPresetHandle) == 4 &&
              sizeof(SFInstrHandle) == 4 && sizeof(SFSmplHandle) == 4 &&
              sizeof(SFLayerHandle) == 4 && sizeof(SFSplitHandle) == 4 &&
              sizeof(SFInstanceHandle) == 4);
// SFDevInfoEx: 44 bytes; a host of the first version passes 36 (up to romVer).
static_assert(sizeof(SFDevInfoEx) == 44);
static_assert(offsetof(SFDevInfoEx, size) == 0 && offsetof(SFDevInfoEx, name) == 4 &&
              offsetof(SFDevInfoEx, nameSize) == 8 && offsetof(SFDevInfoEx, romName) == 12 &&
              offsetof(SFDevInfoEx, romNameSize) == 16 && offsetof(SFDevInfoEx, sndEngine) == 20 &&
              offsetof(SFDevInfoEx, sndEngineSize) == 24 && offsetof(SFDevInfoEx, attr) == 28 &&
              offsetof(SFDevInfoEx, romVer) == 32 && offsetof(SFDevInfoEx, verA) == 36 &&
              offsetof(SFDevInfoEx, verB) == 40);
// TarvoEngine: the query, a zero word, then the table, 32 bits each.
static_assert(sizeof(TarvoEngine) == (2 + TARVO_ENGINE_OPERATIONS) * 4);
// The manager records of pointer-sized words.
static_assert(sizeof(KorvaManagerRecord) == 8 && offsetof(KorvaManagerRecord, reserved) == 4);
static_assert(sizeof(KorvaEnumIface) == 32 && offsetof(KorvaEnumIface, memSize) == 28);
static_assert(sizeof(KorvaDevIface) == 64 && offsetof(KorvaDevIface, midiShortMsg) == 60);
#endif
