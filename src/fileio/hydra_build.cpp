// Building samples, instruments and presets with their zones from the pdta records.
#include "fileio/hydra_build.h"

#include <cstring>
#include <type_traits>

#include "fileio/load_fault.h"
#include "model/bank.h"
#include "model/hydra_chunks.h"
#include "model/zone_traits.h"
#include "platform/memory.h"

namespace tarvo {
namespace {

// A terminal record's name is exactly its three letters and a zero byte.
bool isTerminal(const char *name, const char (&terminal)[4]) {
  return std::memcmp(name, terminal, 4) == 0;
}

// Positions of records in a list, so references by file index are found without a walk.
template <class Node>
struct RecordIndex {
  Node **at = nullptr;
  std::uint32_t count = 0;
  ~RecordIndex() {
    if (at != nullptr) memFree(at);
  }
  // Indexes the nodes of the list before its terminal record (all of them when it has none) in
  // one walk, in a block sized by the list; 11 when memory runs out.
  [[nodiscard]] SFErr make(const NodeList<Node> &list, const char *(*name)(const Node *),
                           const char (&terminal)[4]) {
    if (list.head == nullptr || isTerminal(name(list.head), terminal)) return SF_OK;
    at = static_cast<Node **>(memAlloc(sizeof(Node *) * list.count));
    if (at == nullptr) return SF_ERR_NOMEM;
    for (Node *node = list.head; node != nullptr && !isTerminal(name(node), terminal);
         node = node->next) {
      at[count++] = node;
    }
    return SF_OK;
  }
  Node *find(std::uint32_t i) const { return i < count ? at[i] : nullptr; }
};

// What the linking of presets and of instruments differ in, beside LayerTraits/SplitTraits.
template <class Traits>
struct ZoneSource;

template <>
struct ZoneSource<LayerTraits> {
  static constexpr const char (&kTerminal)[4] = HydraSide<LayerTraits>::kTerminal;
  static NodeList<SFPreset> &headers(HydraLists *l) { return l->phdr; }
  static NodeList<SFZone> &bags(HydraLists *l) { return l->pbag; }
  static GenArray &gens(HydraLists *l) { return l->pgen; }
  static NodeList<SFMod> &mods(HydraLists *l) { return l->pmod; }
  static constexpr std::uint32_t kTargetChunk = HydraSide<SplitTraits>::kHeader;
};

template <>
struct ZoneSource<SplitTraits> {
  static constexpr const char (&kTerminal)[4] = HydraSide<SplitTraits>::kTerminal;
  static NodeList<SFInstr> &headers(HydraLists *l) { return l->inst; }
  static NodeList<SFZone> &bags(HydraLists *l) { return l->ibag; }
  static GenArray &gens(HydraLists *l) { return l->igen; }
  static NodeList<SFMod> &mods(HydraLists *l) { return l->imod; }
  static constexpr std::uint32_t kTargetChunk = kSampleHeaderChunk;
};

const char *sampleName(const SFSmpl *s) { return s->shdr.name; }
const char *instrName(const SFInstr *i) { return i->inst.name; }

// `index` holds the real samples of the list, in file order.
[[nodiscard]] SFErr buildSamples(SFBank *bank, HydraLists *lists,
                                 const RecordIndex<SFSmpl> &index) {
  NodeList<SFSmpl> *list = &lists->shdr;
  const std::uint32_t count = index.count;
  // Only a 2.04 file with an sm24 chunk holds 24-bit data; every other sample is read as 16-bit.
  const bool is24 = bank->ifil.major == 2 && bank->ifil.minor == 4 && bank->sm24Offset != 0;
  SFSmpl **tail = &bank->smpls;
  SFSmpl *before = nullptr;
  bool haveRam = false;
  std::uint64_t previousEnd = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    SFSmpl *s = list->take();
    *tail = s;
    tail = &s->next;
    s->inBank = bank;
    s->prev = before;
    before = s;
    s->copyNum = 0;
    s->useCount = 0;
    s->dataFile = nullptr;
    s->dataOffset = 0;
    s->devHandle = -1;
    s->bitSize = is24 ? 24 : 16;
    if ((s->shdr.sampleType & kSampleRom) != 0) {
      bank->lastRomSmpl = s;
      continue;
    }
    if (haveRam && std::uint64_t{s->shdr.start} < previousEnd + 1) {
      return FaultNote(TARVO_FAULT_SAMPLE_ORDER)
          .chunk(kSampleHeaderChunk)
          .record(i, lists->recordOffset(kSampleHeaderChunk, i))
          .owner(s->shdr.name)
          .values(s->shdr.start, previousEnd)
          .raise(SF_ERR_FORMAT);
    }
    // The end, in points, is held against the smpl data's size in bytes: the readers of the
    // points check the whole range against the chunk again.
    if (s->shdr.end >= bank->smplSize) {
      return FaultNote(TARVO_FAULT_SAMPLE_PAST_DATA)
          .chunk(kSampleHeaderChunk)
          .record(i, lists->recordOffset(kSampleHeaderChunk, i))
          .owner(s->shdr.name)
          .values(s->shdr.end, bank->smplSize)
          .raise(SF_ERR_FORMAT);
    }
    haveRam = true;
    previousEnd = s->shdr.end;
  }
  // Links are set once every sample is in the bank, so that a failed load never leaves a link
  // to a record that is freed with the temporary lists.
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    s->linked = (s->shdr.sampleType & kSampleMono) == 0 ? index.find(s->shdr.sampleLink) : nullptr;
  }
  bank->linksMutual = 1;
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    if (s->linked != nullptr && s->linked->linked != s) bank->linksMutual = 0;
  }
  return SF_OK;
}

// Generator nodes for the generators the linking keeps, in slabs of up to this many.
inline constexpr std::size_t kGenNodeBatch = 4096;

// The fault note of a zone being built: its owner (name, and numbers for a preset) and its place.
template <class Traits>
FaultNote zoneFault(std::uint32_t rule, const typename Traits::Owner *owner, std::uint32_t zone) {
  FaultNote note(rule);
  note.owner(Traits::name(owner), zone);
  if constexpr (std::is_same_v<typename Traits::Owner, SFPreset>) {
    note.preset(owner->phdr.bank, owner->phdr.preset);
  }
  return note;
}

// Takes the zone's generators off the array: ranges go to the range fields, the target generator
// sets the target (the generators after it are dropped), the rest become nodes in file order.
// `fault` names the zone for a fault note.
template <class Traits>
[[nodiscard]] SFErr takeGenerators(SFZone *zone, std::int32_t count, GenArray *gens,
                                   RecordBatches<SFGen> *nodes,
                                   const RecordIndex<typename Traits::Target> &targets,
                                   const HydraLists &lists, const FaultNote &fault) {
  using Source = ZoneSource<Traits>;
  constexpr std::uint32_t kGenChunk = HydraSide<Traits>::kGen;
  // The records are read through locals, so that the loop keeps its place in registers.
  const std::uint32_t first = gens->taken;
  const std::uint32_t available = gens->left();
  const std::uint32_t n = static_cast<std::uint32_t>(count) <= available
                              ? static_cast<std::uint32_t>(count)
                              : available;
  const SFGenRec *rec = gens->recs + gens->taken;
  const SFGenRec *const begin = rec;
  const SFGenRec *const end = rec + n;
  const SFGenRec *const arrayEnd = gens->recs + gens->count;
  gens->taken += n;
  SFGen **tail = &zone->ownGens.gens;
  for (; rec != end; ++rec) {
    const SFGenRec r = *rec;
    if (r.oper == kGenKeyRange) {
      zone->keyLo = r.amount.range.lo;
      zone->keyHi = r.amount.range.hi;
    } else if (r.oper == kGenVelRange) {
      zone->velLo = r.amount.range.lo;
      zone->velHi = r.amount.range.hi;
    } else if (r.oper == Traits::kTargetGen) {
      typename Traits::Target *target = targets.find(r.amount.wAmount);
      if (target == nullptr) {
        if (loadFaultBlameSkipped(Source::kTargetChunk)) return SF_ERR_FORMAT;
        const auto at = first + static_cast<std::uint32_t>(rec - begin);
        return fault.as(TARVO_FAULT_TARGET)
            .chunk(kGenChunk)
            .record(at, lists.recordOffset(kGenChunk, at))
            .values(r.amount.wAmount, targets.count)
            .raise(SF_ERR_FORMAT);
      }
      zone->target = target;
      ++Traits::useCount(target);
      break;  // the zone's generators after it are taken but not kept
    } else {
      SFGen *gen = nodes->take(static_cast<std::size_t>(arrayEnd - rec));
      if (gen == nullptr) return SF_ERR_NOMEM;
      gen->rec = r;
      *tail = gen;
      tail = &gen->next;
    }
  }
  // A zone whose records run past the end of the chunk.
  if (static_cast<std::uint32_t>(count) <= available) return SF_OK;
  if (loadFaultBlameSkipped(kGenChunk)) return SF_ERR_FORMAT;
  return fault.as(TARVO_FAULT_GENS_RUN_OUT)
      .chunk(kGenChunk)
      .values(std::uint64_t{first} + static_cast<std::uint32_t>(count), gens->count)
      .raise(SF_ERR_FORMAT);
}

template <class Traits>
[[nodiscard]] SFErr takeModulators(SFZone *zone, std::int32_t count, NodeList<SFMod> *mods,
                                   const FaultNote &fault) {
  constexpr std::uint32_t kModChunk = HydraSide<Traits>::kMod;
  const std::uint32_t first = mods->taken;
  SFMod **tail = &zone->ownMods.mods;
  for (std::int32_t k = 0; k < count; ++k) {
    SFMod *mod = mods->take();
    if (mod == nullptr) {
      if (loadFaultBlameSkipped(kModChunk)) return SF_ERR_FORMAT;
      return fault.as(TARVO_FAULT_MODS_RUN_OUT)
          .chunk(kModChunk)
          .values(std::uint64_t{first} + static_cast<std::uint32_t>(count), mods->taken)
          .raise(SF_ERR_FORMAT);
    }
    *tail = mod;
    tail = &mod->next;
  }
  return SF_OK;
}

// Builds the presets (LayerTraits) or instruments (SplitTraits) with their zones. Each record
// and zone is linked into the bank as soon as it is taken, so a failure leaves everything owned.
template <class Traits>
[[nodiscard]] SFErr buildOwners(SFBank *bank, HydraLists *lists,
                                const RecordIndex<typename Traits::Target> &targets) {
  using Owner = typename Traits::Owner;
  using Source = ZoneSource<Traits>;
  using Side = HydraSide<Traits>;
  NodeList<Owner> &headers = Source::headers(lists);
  NodeList<SFZone> &bags = Source::bags(lists);
  Owner **tail = &Traits::owners(bank);
  Owner *before = nullptr;
  RecordBatches<SFGen> genNodes(kGenNodeBatch);
  while (headers.head != nullptr && !isTerminal(Traits::name(headers.head), Source::kTerminal)) {
    Owner *owner = headers.take();
    const std::uint32_t ownerIndex = headers.taken - 1;
    owner->prev = before;
    owner->inBank = bank;
    *tail = owner;
    tail = &owner->next;
    before = owner;
    owner->copyNum = 0;
    Traits::zones(owner) = nullptr;
    Traits::zoneTail(owner) = nullptr;
    if constexpr (std::is_same_v<Owner, SFInstr>) owner->useCount = 0;
    // The following header (the next record or the terminal one) bounds this one's zones.
    const Owner *following = headers.head;
    if (following == nullptr) {
      return zoneFault<Traits>(TARVO_FAULT_NO_TERMINAL, owner, TARVO_FAULT_NO_INDEX)
          .chunk(Side::kHeader)
          .record(ownerIndex, lists->recordOffset(Side::kHeader, ownerIndex))
          .raise(SF_ERR_FORMAT);
    }
    if (Traits::bagIndex(following) < Traits::bagIndex(owner)) {
      return zoneFault<Traits>(TARVO_FAULT_HEADER_BAGS, owner, TARVO_FAULT_NO_INDEX)
          .chunk(Side::kHeader)
          .record(ownerIndex + 1, lists->recordOffset(Side::kHeader, ownerIndex + 1))
          .values(Traits::bagIndex(following), Traits::bagIndex(owner))
          .raise(SF_ERR_FORMAT);
    }
    const int zoneCount = Traits::bagIndex(following) - Traits::bagIndex(owner);
    SFZone **zoneTail = &Traits::zones(owner);
    for (int z = 0; z < zoneCount; ++z) {
      const auto zoneIndex = static_cast<std::uint32_t>(z);
      const FaultNote zoneNote = zoneFault<Traits>(TARVO_FAULT_NONE, owner, zoneIndex);
      // Read as an empty zone (record_chunks.cpp); the linking adds its target and records.
      SFZone *zone = bags.take();
      if (zone != nullptr) {
        *zoneTail = zone;
        zoneTail = &zone->next;
      }
      const SFZone *next = bags.head;  // the following bag bounds this zone's records
      if (zone == nullptr || next == nullptr) {
        if (loadFaultBlameSkipped(Side::kBag)) return SF_ERR_FORMAT;
        const std::uint32_t needed = bags.taken;  // the missing bag's index
        return zoneNote.as(TARVO_FAULT_BAG_MISSING)
            .chunk(Side::kBag)
            .values(needed, bags.taken)
            .raise(SF_ERR_FORMAT);
      }
      const std::uint32_t bagIndex = bags.taken - 1;
      const BagRecord bag = zone->bag;
      const std::int32_t genCount = std::int32_t{next->bag.genIndex} - bag.genIndex;
      if (genCount < 0) {
        return zoneNote.as(TARVO_FAULT_BAG_GENS)
            .chunk(Side::kBag)
            .record(bagIndex + 1, lists->recordOffset(Side::kBag, bagIndex + 1))
            .values(next->bag.genIndex, bag.genIndex)
            .raise(SF_ERR_FORMAT);
      }
      SFErr err = takeGenerators<Traits>(zone, genCount, &Source::gens(lists), &genNodes, targets,
                                         *lists, zoneNote);
      if (err != SF_OK) return err;
      const std::int32_t modCount = std::int32_t{next->bag.modIndex} - bag.modIndex;
      if (modCount < 0) {
        return zoneNote.as(TARVO_FAULT_BAG_MODS)
            .chunk(Side::kBag)
            .record(bagIndex + 1, lists->recordOffset(Side::kBag, bagIndex + 1))
            .values(next->bag.modIndex, bag.modIndex)
            .raise(SF_ERR_FORMAT);
      }
      err = takeModulators<Traits>(zone, modCount, &Source::mods(lists), zoneNote);
      if (err != SF_OK) return err;
    }
  }
  return SF_OK;
}

}  // namespace

SFErr hydraBuild(SFBank *bank, HydraLists *lists) {
  if (bank->presets != nullptr || bank->instrs != nullptr || bank->smpls != nullptr) {
    return FaultNote(TARVO_FAULT_SECOND_PDTA).chunk(fourcc("pdta")).raise(SF_ERR_FORMAT);
  }
  // Both indexes are made from the lists before anything is linked: the records they hold are
  // exactly the ones that become the bank's samples and instruments.
  RecordIndex<SFSmpl> samples;
  RecordIndex<SFInstr> instrs;
  SFErr err = samples.make(lists->shdr, sampleName, kSampleTerminal);
  if (err == SF_OK) err = instrs.make(lists->inst, instrName, HydraSide<SplitTraits>::kTerminal);
  if (err == SF_OK) err = buildSamples(bank, lists, samples);
  if (err == SF_OK) err = buildOwners<SplitTraits>(bank, lists, samples);
  if (err == SF_OK) err = buildOwners<LayerTraits>(bank, lists, instrs);
  return err;
}

}  // namespace tarvo
