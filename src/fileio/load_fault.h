// The fault note of a reading call (sfOpen, sfLoadInfo, sfLoadFile): the first rule the file
// breaks, where and with which numbers, for tarvoLoadFault. The readers report a fault where
// they find it, as they return its code; the note of one call is collected in process-wide
// state (the engine is called from one thread at a time) and kept with the bank, or for sfOpen
// beside the registry, when the call ends.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "tarvo/extensions.h"

namespace tarvo {

// A fault as a reader reports it, built in one expression:
//   return FaultNote(TARVO_FAULT_BAG_GENS).chunk(id).record(i, at).values(next, own)
//       .raise(SF_ERR_FORMAT);
class FaultNote {
 public:
  explicit FaultNote(std::uint32_t rule);
  // The same note under another rule (a zone's place is named once for all its faults).
  [[nodiscard]] FaultNote as(std::uint32_t rule) const;
  FaultNote &chunk(std::uint32_t id);
  FaultNote &at(std::uint64_t offset);
  // The record `index` of the chunk, whose bytes start at `offset`.
  FaultNote &record(std::uint32_t index, std::uint64_t offset);
  FaultNote &values(std::uint64_t found, std::uint64_t limit);
  // The preset, instrument or sample concerned (its stored 20-byte name) and its zone.
  FaultNote &owner(const char *name20, std::uint32_t zone = TARVO_FAULT_NO_INDEX);
  FaultNote &preset(std::uint16_t bankNumber, std::uint16_t presetNumber);
  // Notes the fault when the call in progress has noted none yet, and returns `code`.
  [[nodiscard]] SFErr raise(SFErr code) const;

 private:
  TarvoLoadFault fault_;
};

// Starts the note of a reading call: forgets what an earlier call noted. `formEnd` is where the
// RIFF form says it ends (its size + 8), once known (loadFaultFormEnd).
void loadFaultBegin();
void loadFaultFormEnd(std::uint64_t formEnd);

// A chunk whose data passes the end of the file: noted as the file cut short when the RIFF
// form claims more than the file holds (which is why it does), else as the chunk's own fault.
[[nodiscard]] SFErr loadFaultPastFile(std::uint32_t id, std::uint64_t headerOffset,
                                      std::uint64_t end, std::uint64_t fileLength);

// A record chunk skipped because it breaks its size rule. The load goes on; the first such
// chunk is the note when nothing else is found.
void loadFaultSkipped(std::uint32_t id, std::uint64_t headerOffset, std::uint32_t size,
                      std::uint32_t recordSize);
// When the chunk `id` was skipped, notes that as the cause of what fails now (its records are
// missing because of it) and returns true.
bool loadFaultBlameSkipped(std::uint32_t id);

// Ends the note of the call with its result. A failure that no reader described is noted by its
// code alone (a read, memory or open failure).
TarvoLoadFault loadFaultEnd(SFErr code);

// The note of the most recent sfOpen.
TarvoLoadFault &loadFaultOfOpen();

}  // namespace tarvo
