// The pdta list of a written bank: the preset and instrument headers with their zones (bags),
// modulators and generators, then the sample headers. Presets with their layers and instruments
// with their splits are written by the same template over LayerTraits and SplitTraits.
#include <algorithm>
#include <cstring>
#include <functional>

#include "model/display_name.h"
#include "model/file_records.h"
#include "model/hydra_chunks.h"
#include "model/zone_traits.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"

namespace tarvo {
namespace {

// Writes the pdta list in repeated passes over the same linked lists, one chunk per pass. List
// positions become indices first, because target generators and sample links store them. The
// template then writes headers, bags, modulators and generators, once for presets and once for
// instruments. Its header and bag passes find their indices by counting records that later passes
// write, so counting and writing must visit the same items in the same order. Sample headers and
// the foreign chunks come last.
constexpr std::uint32_t kCountLimit = 65535;

// Raises a running count of records by one; 7 when it already stands at 65535, so that every
// index written fits 16 bits.
[[nodiscard]] SFErr countOne(std::uint32_t *count) {
  // The count may reach 65535 but not pass it: 65534 rises to 65535, and the next call fails and
  // leaves it there.
  if (*count >= kCountLimit) return SF_ERR_TOO_MANY;
  ++*count;
  return SF_OK;
}

// A full range gets no generator. Counting and writing both ask here, so they agree on which
// ranges are left out.
bool fullRange(std::uint8_t lo, std::uint8_t hi) { return lo == 0 && hi == 127; }

[[nodiscard]] SFErr writeBytes(SFBank *bank, const unsigned char *bytes, std::uint32_t n) {
  return platform::fileWrite(bank->dstFile, bytes, n) == 0 ? SF_OK : SF_ERR_WRITE;
}

[[nodiscard]] SFErr writeGen(SFBank *bank, const SFGenRec &rec) {
  unsigned char bytes[kGenSize];
  encodeGen(rec, bytes);
  return writeBytes(bank, bytes, kGenSize);
}

// The traits argument carries no data and only picks the overload. The index is the one
// assignIndices stored, so that must have run first.
std::uint32_t targetIndex(const SFZone *zone, LayerTraits) {
  return LayerTraits::target(zone)->index;
}
std::uint32_t targetIndex(const SFZone *zone, SplitTraits) {
  return SplitTraits::target(zone)->index;
}

template <class Traits>
class ZoneSideWriter {
  using Side = HydraSide<Traits>;

 public:
  explicit ZoneSideWriter(SFBank *bank) : bank_(bank) {}

  // Each chunk is opened and closed before the next begins, in the order the SoundFont format lays
  // down for them.
  [[nodiscard]] SFErr write() {
    if (SFErr err = writeHeaders(); err != SF_OK) return err;
    if (SFErr err = writeBags(); err != SF_OK) return err;
    if (SFErr err = writeMods(); err != SF_OK) return err;
    return writeGens();
  }

 private:
  // Header records with the display name and the index of their first zone.
  [[nodiscard]] SFErr writeHeaders() {
    if (SFErr err = chunkOpen(bank_, Side::kHeader, 0); err != SF_OK) return err;
    std::uint32_t zones = 0;
    unsigned char bytes[kPhdrSize];
    for (auto *owner = Traits::owners(bank_); owner != nullptr; owner = owner->next) {
      char stored[kNameSize];
      char *name = Traits::name(owner);
      // The display name is formed in the owner itself, where the encoder finds it, so the stored
      // bytes are saved here and put back straight after encoding. The failure path restores them
      // too, so the bank keeps its own name either way.
      std::memcpy(stored, name, kNameSize);
      if (Traits::copyNum(owner) != 0 && !formDisplayName(stored, Traits::copyNum(owner), name)) {
        std::memcpy(name, stored, kNameSize);
        return Traits::kNameUsed;
      }
      // Set before this owner's zones are counted: owners with 2 and 3 zones get 0 and 2, and the
      // terminal record gets 5. An owner without zones has the same index as the record after it.
      Traits::setBagIndex(owner, static_cast<std::uint16_t>(zones));
      Side::encode(owner, bytes);
      std::memcpy(name, stored, kNameSize);
      if (SFErr err = writeBytes(bank_, bytes, Side::kHeaderSize); err != SF_OK) return err;
      for (SFZone *z = Traits::zones(owner); z != nullptr; z = z->next) {
        if (SFErr err = countOne(&zones); err != SF_OK) return err;
      }
    }
    Side::encodeTerminal(static_cast<std::uint16_t>(zones), bytes);
    if (SFErr err = writeBytes(bank_, bytes, Side::kHeaderSize); err != SF_OK) return err;
    return chunkClose(bank_);
  }

  // One bag per zone: the indices of its first generator and modulator.
  [[nodiscard]] SFErr writeBags() {
    if (SFErr err = chunkOpen(bank_, Side::kBag, 0); err != SF_OK) return err;
    std::uint32_t gens = 0;
    std::uint32_t mods = 0;
    unsigned char bytes[kBagSize];
    for (auto *owner = Traits::owners(bank_); owner != nullptr; owner = owner->next) {
      for (SFZone *z = Traits::zones(owner); z != nullptr; z = z->next) {
        // Both counts are stored before this zone's own records are added. If the first zone has
        // keys 0 to 60, full velocity, two generators and a target, it counts 4, and the next
        // zone's bag starts at generator 4.
        z->bag = BagRecord{static_cast<std::uint16_t>(gens), static_cast<std::uint16_t>(mods)};
        encodeBag(z->bag, bytes);
        if (SFErr err = writeBytes(bank_, bytes, kBagSize); err != SF_OK) return err;
        for (const SFMod *m = z->currMods->mods; m != nullptr; m = m->next) {
          if (SFErr err = countOne(&mods); err != SF_OK) return err;
        }
        if (SFErr err = countGens(z, &gens); err != SF_OK) return err;
      }
    }
    // The terminal bag holds the totals, which mark where the last zone's generators and
    // modulators end.
    encodeBag(BagRecord{static_cast<std::uint16_t>(gens), static_cast<std::uint16_t>(mods)}, bytes);
    if (SFErr err = writeBytes(bank_, bytes, kBagSize); err != SF_OK) return err;
    return chunkClose(bank_);
  }

  // Mirrors writeZoneGens condition for condition. A generator added to one and not the other
  // would shift the index in every later bag.
  [[nodiscard]] static SFErr countGens(const SFZone *z, std::uint32_t *gens) {
    if (!fullRange(z->keyLo, z->keyHi)) {
      if (SFErr err = countOne(gens); err != SF_OK) return err;
    }
    if (!fullRange(z->velLo, z->velHi)) {
      if (SFErr err = countOne(gens); err != SF_OK) return err;
    }
    for (const SFGen *g = z->currGens->gens; g != nullptr; g = g->next) {
      if (SFErr err = countOne(gens); err != SF_OK) return err;
    }
    return z->target != nullptr ? countOne(gens) : SFErr{SF_OK};
  }

  [[nodiscard]] SFErr writeMods() {
    if (SFErr err = chunkOpen(bank_, Side::kMod, 0); err != SF_OK) return err;
    unsigned char bytes[kModSize];
    for (auto *owner = Traits::owners(bank_); owner != nullptr; owner = owner->next) {
      for (SFZone *z = Traits::zones(owner); z != nullptr; z = z->next) {
        for (const SFMod *m = z->currMods->mods; m != nullptr; m = m->next) {
          encodeMod(m->rec, bytes);
          if (SFErr err = writeBytes(bank_, bytes, kModSize); err != SF_OK) return err;
        }
      }
    }
    // The list ends with an all-zero record, which the bag counts leave out: the terminal bag's
    // modulator index points at it.
    std::memset(bytes, 0, sizeof bytes);
    if (SFErr err = writeBytes(bank_, bytes, kModSize); err != SF_OK) return err;
    return chunkClose(bank_);
  }

  // Per zone: keyRange and velRange first, the current set in list order, the target last.
  [[nodiscard]] SFErr writeGens() {
    if (SFErr err = chunkOpen(bank_, Side::kGen, 0); err != SF_OK) return err;
    for (auto *owner = Traits::owners(bank_); owner != nullptr; owner = owner->next) {
      for (SFZone *z = Traits::zones(owner); z != nullptr; z = z->next) {
        if (SFErr err = writeZoneGens(z); err != SF_OK) return err;
      }
    }
    if (SFErr err = writeGen(bank_, SFGenRec{}); err != SF_OK) return err;
    return chunkClose(bank_);
  }

  // The order matters to readers of the format: a key range comes first, a velocity range may
  // follow only that, and the target closes the zone.
  [[nodiscard]] SFErr writeZoneGens(const SFZone *z) {
    if (!fullRange(z->keyLo, z->keyHi)) {
      if (SFErr err = writeGen(bank_, rangeGen(kGenKeyRange, z->keyLo, z->keyHi)); err != SF_OK) {
        return err;
      }
    }
    if (!fullRange(z->velLo, z->velHi)) {
      if (SFErr err = writeGen(bank_, rangeGen(kGenVelRange, z->velLo, z->velHi)); err != SF_OK) {
        return err;
      }
    }
    for (const SFGen *g = z->currGens->gens; g != nullptr; g = g->next) {
      if (SFErr err = writeGen(bank_, g->rec); err != SF_OK) return err;
    }
    if (z->target == nullptr) return SF_OK;
    const std::uint32_t index = targetIndex(z, Traits{});
    // Checked before the cast, since 65536 would become 0 and silently name the first instrument
    // or sample.
    if (index > kCountLimit) return SF_ERR_TOO_MANY;
    SFGenRec target{};
    target.oper = Traits::kTargetGen;
    target.amount.wAmount = static_cast<std::uint16_t>(index);
    return writeGen(bank_, target);
  }

  SFBank *bank_;
};

// Samples sorted by address, to find the list position of a sample's partner without trusting
// the partner to still be in the bank (links need not be symmetric, and a partner may be gone).
class SampleIndex {
 public:
  ~SampleIndex() {
    if (sorted_ != nullptr) memFree(sorted_);
  }
  [[nodiscard]] SFErr build(SFBank *bank) {
    std::size_t n = 0;
    for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) ++n;
    // With no samples nothing is allocated, and linkOf answers 0 from the zero count.
    if (n == 0) return SF_OK;
    sorted_ = static_cast<const SFSmpl **>(memAlloc(
        n * sizeof(const SFSmpl *)));  // NOLINT(bugprone-sizeof-expression): an array of pointers
    if (sorted_ == nullptr) return SF_ERR_NOMEM;
    count_ = 0;
    for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) sorted_[count_++] = s;
    // std::less gives a total order even for pointers to unrelated objects, which the built-in
    // comparison does not promise. The search in linkOf must use the same order.
    std::sort(sorted_, sorted_ + count_, std::less<const SFSmpl *>());
    return SF_OK;
  }
  // The index of the partner, or 0 when it has none or it is not a sample of the bank.
  std::uint32_t linkOf(const SFSmpl *sample) const {
    const SFSmpl *partner = sample->linked;
    if (partner == nullptr || count_ == 0) return 0;
    const SFSmpl **end = sorted_ + count_;
    const SFSmpl **at = std::lower_bound(sorted_, end, partner, std::less<const SFSmpl *>());
    // The partner is dereferenced only after its address was found among the bank's samples;
    // before that only the address is compared. A result of 0 can also mean the partner is the
    // first sample.
    return at != end && *at == partner ? partner->index : 0;
  }

 private:
  const SFSmpl **sorted_ = nullptr;
  std::size_t count_ = 0;
};

[[nodiscard]] SFErr writeSampleHeaders(SFBank *bank) {
  SampleIndex samples;
  if (SFErr err = samples.build(bank); err != SF_OK) return err;
  if (SFErr err = chunkOpen(bank, kSampleHeaderChunk, 0); err != SF_OK) return err;
  unsigned char bytes[kShdrSize];
  for (const SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
    // This is a copy, so the new positions, name and link reach the file without changing the
    // sample.
    ShdrRecord rec = writtenPositions(s);
    if (s->copyNum != 0) {
      // A name that cannot be formed is written as stored.
      char shown[kNameSize];
      if (formDisplayName(s->shdr.name, s->copyNum, shown)) std::memcpy(rec.name, shown, kNameSize);
    }
    const std::uint32_t link = samples.linkOf(s);
    if (link > kCountLimit) return SF_ERR_TOO_MANY;
    rec.sampleLink = static_cast<std::uint16_t>(link);
    encodeShdr(rec, bytes);
    if (SFErr err = writeBytes(bank, bytes, kShdrSize); err != SF_OK) return err;
  }
  ShdrRecord eos{};
  // Only the first three name bytes are set; the rest of the terminal record stays zero.
  std::memcpy(eos.name, kSampleTerminal, 3);
  encodeShdr(eos, bytes);
  if (SFErr err = writeBytes(bank, bytes, kShdrSize); err != SF_OK) return err;
  return chunkClose(bank);
}

// Numbers run from 0 in list order, the order in which the headers are written, so each index
// equals its record's position in the chunk.
void assignIndices(SFBank *bank) {
  std::uint32_t n = 0;
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) i->index = n++;
  n = 0;
  for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) s->index = n++;
}

}  // namespace

SFErr writePdtaList(SFBank *bank) {
  if (SFErr err = chunkOpen(bank, fourcc("LIST"), fourcc("pdta")); err != SF_OK) return err;
  // Must come before both writers and the sample headers, which would otherwise store indices from
  // an earlier state of the lists.
  assignIndices(bank);
  if (SFErr err = ZoneSideWriter<LayerTraits>(bank).write(); err != SF_OK) return err;
  if (SFErr err = ZoneSideWriter<SplitTraits>(bank).write(); err != SF_OK) return err;
  if (SFErr err = writeSampleHeaders(bank); err != SF_OK) return err;
  if (SFErr err = copyForeignChunks(bank, bank->pdtaExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

// Needs the writtenStart that writeSdtaList sets. The read-back check and the rebinding in
// rebind.cpp call this too, so all three agree on the positions.
ShdrRecord writtenPositions(const SFSmpl *sample) {
  ShdrRecord rec = sample->shdr;
  if ((sample->shdr.sampleType & kSampleRom) != 0) return rec;
  const std::uint32_t start = sample->shdr.start;
  const std::uint32_t end = sample->shdr.end;
  rec.start = sample->writtenStart;
  rec.end = sample->writtenStart + (end >= start ? end - start : 0);
  // With start 1000, end 5000, loop start 2000 and writtenStart 46, the sample runs from 46 to
  // 4046 and its loop starts at 1046. A loop start of 900 lies before the data and wraps to
  // 4294967242.
  rec.loopStart = sample->writtenStart + (sample->shdr.loopStart - start);
  rec.loopEnd = sample->writtenStart + (sample->shdr.loopEnd - start);
  return rec;
}

}  // namespace tarvo
