// Collecting the fault note of a reading call, and tarvoLoadFault, which hands it to a host.
#include "fileio/load_fault.h"

#include <cstddef>

#include "platform/byte_order.h"
#include "platform/memory.h"

namespace tarvo {

// The note crosses the interface as a record without pointers: the same bytes on every build.
static_assert(sizeof(TarvoLoadFault) == 72);
// The name field starts at 40 and holds 20 bytes, which puts zone at 60. Moving a field changes
// what a host reads, even if the total stays 72.
static_assert(offsetof(TarvoLoadFault, offset) == 16 && offsetof(TarvoLoadFault, name) == 40);
static_assert(offsetof(TarvoLoadFault, zone) == 60 && offsetof(TarvoLoadFault, reserved) == 68);

namespace {

// The call in progress. `noted` is its first fault; `skipped` its first skipped record chunk.
struct CallNote {
  TarvoLoadFault noted{};
  bool haveNoted = false;
  TarvoLoadFault skipped{};
  bool haveSkipped = false;
  // Stays 0 until loadFaultFormEnd is called, and 0 can't exceed a file length, so no fault counts
  // as a cut-short file before then.
  std::uint64_t formEnd = 0;
};

CallNote g_call;
// Kept apart from g_call, so starting or ending a call leaves it as it was.
TarvoLoadFault g_openFault{};

// Index 0 is a real first record or zone, so zeroed fields would name one; both start as
// TARVO_FAULT_NO_INDEX instead.
TarvoLoadFault emptyFault(std::uint32_t rule) {
  TarvoLoadFault f{};
  f.rule = rule;
  f.record = TARVO_FAULT_NO_INDEX;
  f.zone = TARVO_FAULT_NO_INDEX;
  return f;
}

}  // namespace

FaultNote::FaultNote(std::uint32_t rule) : fault_(emptyFault(rule)) {}

// Works on a copy, so one prepared note can be raised under several rules.
FaultNote FaultNote::as(std::uint32_t rule) const {
  FaultNote note = *this;
  note.fault_.rule = rule;
  return note;
}

FaultNote &FaultNote::chunk(std::uint32_t id) {
  putU32LE(reinterpret_cast<unsigned char *>(fault_.chunk), id);
  return *this;
}
FaultNote &FaultNote::at(std::uint64_t offset) {
  fault_.offset = offset;
  return *this;
}
FaultNote &FaultNote::record(std::uint32_t index, std::uint64_t offset) {
  fault_.record = index;
  fault_.offset = offset;
  return *this;
}
FaultNote &FaultNote::values(std::uint64_t found, std::uint64_t limit) {
  fault_.found = found;
  fault_.limit = limit;
  return *this;
}
FaultNote &FaultNote::owner(const char *name20, std::uint32_t zone) {
  // Copies the whole field without looking for a terminator: name20 must have that many readable
  // bytes, and a full-length name ends without a zero.
  memCopy(fault_.name, name20, sizeof fault_.name);
  fault_.zone = zone;
  return *this;
}
FaultNote &FaultNote::preset(std::uint16_t bankNumber, std::uint16_t presetNumber) {
  fault_.bankNumber = bankNumber;
  fault_.presetNumber = presetNumber;
  return *this;
}

SFErr FaultNote::raise(SFErr code) const {
  // The first note wins, so a caller that raises again while an error passes up can't replace the
  // more precise inner one.
  if (!g_call.haveNoted) {
    g_call.noted = fault_;
    g_call.haveNoted = true;
  }
  return code;
}

// This clears formEnd too, so loadFaultFormEnd has to come after it.
void loadFaultBegin() { g_call = CallNote{}; }

void loadFaultFormEnd(std::uint64_t formEnd) { g_call.formEnd = formEnd; }

SFErr loadFaultPastFile(std::uint32_t id, std::uint64_t headerOffset, std::uint64_t end,
                        std::uint64_t fileLength) {
  // With a RIFF size of 1000 the form ends at 1008; a 900-byte file is then noted as cut short
  // with 1008 and 900. A file of exactly 1008 bytes gets the chunk's own fault.
  if (g_call.formEnd > fileLength) {
    return FaultNote(TARVO_FAULT_CUT_SHORT)
        .chunk(id)
        .at(headerOffset)
        .values(g_call.formEnd, fileLength)
        .raise(SF_ERR_READ);
  }
  return FaultNote(TARVO_FAULT_CHUNK_PAST_FILE)
      .chunk(id)
      .at(headerOffset)
      .values(end, fileLength)
      .raise(SF_ERR_READ);
}

void loadFaultSkipped(std::uint32_t id, std::uint64_t headerOffset, std::uint32_t size,
                      std::uint32_t recordSize) {
  // Kept apart from `noted`, so a fault raised later still takes precedence.
  if (g_call.haveSkipped) return;
  g_call.skipped = emptyFault(TARVO_FAULT_NOT_WHOLE);
  putU32LE(reinterpret_cast<unsigned char *>(g_call.skipped.chunk), id);
  g_call.skipped.offset = headerOffset;
  g_call.skipped.found = size;
  g_call.skipped.limit = recordSize;
  g_call.haveSkipped = true;
}

bool loadFaultBlameSkipped(std::uint32_t id) {
  if (!g_call.haveSkipped ||
      getU32LE(reinterpret_cast<const unsigned char *>(g_call.skipped.chunk)) != id) {
    return false;
  }
  // An earlier note stays, yet the result is still true because the id matched.
  if (!g_call.haveNoted) {
    g_call.noted = g_call.skipped;
    g_call.haveNoted = true;
  }
  return true;
}

// A raised note comes first, then the plain failure codes, and a skipped chunk last. A successful
// load can therefore return SF_OK with a TARVO_FAULT_NOT_WHOLE note.
TarvoLoadFault loadFaultEnd(SFErr code) {
  TarvoLoadFault f = emptyFault(TARVO_FAULT_NONE);
  if (g_call.haveNoted) {
    f = g_call.noted;
  } else if (code == SF_ERR_READ) {
    f = emptyFault(TARVO_FAULT_READ);
  } else if (code == SF_ERR_NOMEM) {
    f = emptyFault(TARVO_FAULT_MEMORY);
  } else if (code == SF_ERR_OPEN) {
    f = emptyFault(TARVO_FAULT_OPEN);
  } else if (g_call.haveSkipped) {
    f = g_call.skipped;
  }
  // Set after the choice, since each branch replaces the whole record.
  f.code = code;
  g_call = CallNote{};
  return f;
}

TarvoLoadFault &loadFaultOfOpen() { return g_openFault; }

}  // namespace tarvo

extern "C" SFErr tarvoLoadFault(SFBankHandle bank, TarvoLoadFault *out) {
  if (out == nullptr) return SF_ERR_FAILED;
  *out = bank == nullptr ? tarvo::loadFaultOfOpen() : bank->loadFault;
  return SF_OK;
}

extern "C" SFErr tarvoBankGetSampleDataSize(SFBankHandle bank, uint32_t *smplBytes,
                                            uint32_t *sm24Bytes) {
  // Zeroed before the bank is checked, so a failed call still leaves defined sizes. Either pointer
  // may be null.
  if (smplBytes != nullptr) *smplBytes = 0;
  if (sm24Bytes != nullptr) *sm24Bytes = 0;
  if (bank == nullptr) return SF_ERR_FAILED;
  if (smplBytes != nullptr) *smplBytes = bank->smplSize;
  if (sm24Bytes != nullptr) *sm24Bytes = bank->sm24Size;
  return SF_OK;
}
