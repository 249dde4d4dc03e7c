// Presets, instruments, zones and their generator sets edited, copied and deleted in a long
// random sequence (fixed seed). After every step the bank must keep its rules, and a step whose
// allocation was made to fail must have changed nothing. Freed nodes left under a cursor or a
// handle would show under AddressSanitizer, since the walk steps read through the cursors.
#include <random>

#include "bank_invariants.h"
#include "zone_twins.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Few names, so steps often ask for one already in use. The last two share 19 characters, and the
// longer has 20, which fills a name field and leaves no room for a terminator.
const char *const kNames[] = {
    "A", "B", "C", "Piano", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRST"};
// Short lists make repeated bank and preset numbers likely. Preset number 128 lies one past the
// MIDI program range of 0 to 127.
const std::uint16_t kBankNums[] = {0, 1, 2, 128, 129, 255};
const std::uint16_t kPresetNums[] = {0, 1, 2, 127, 128};
// In SoundFont numbering this mixes plain generators with special ones: 41 and 53 link to an
// instrument and a sample, 43 and 44 are the key and velocity ranges, and 60 is the end marker.
const std::uint16_t kOpers[] = {5, 8, 9, 17, 41, 43, 44, 48, 51, 53, 60};
// What a step returns when the bank held nothing to apply it to.
constexpr SFErr kNothing = SF_OK;

class RandomEditing : public EditTest {
 protected:
  // Every random choice draws from this one engine, so an added or removed draw shifts all later
  // steps. The standard leaves the distribution's algorithm and the order of argument evaluation
  // open, so another toolchain may run a different sequence from the same seed.
  std::mt19937 rng_{20261223};
  // Set by a step that may leave finished work behind when memory runs out; the test then skips
  // its comparison with the earlier dump.
  bool partialOnFailure_ = false;

  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest size_t.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  template <class T, std::size_t N>
  T pickOf(const T (&values)[N]) {
    return values[pick(N)];
  }
  // The draw is 0 to 99, so chance(10) holds for 0 to 9, and chance(0) is false but still uses up
  // a draw.
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  // A snapshot of the list's pointers. Steps free records, so it is taken anew for each step and
  // must not be kept.
  template <class List>
  std::vector<List *> all(List *head) {
    std::vector<List *> out;
    for (List *r = head; r != nullptr; r = r->next) out.push_back(r);
    return out;
  }
  // Null means an empty list or, in nullPercent of the draws, a deliberate null argument. The
  // empty test comes first, which keeps pick from being called with 0.
  template <class T>
  T *any(const std::vector<T *> &records, int nullPercent = 0) {
    if (records.empty() || chance(nullPercent)) return nullptr;
    return records[pick(records.size())];
  }
  // Every zone of the bank, layers (true) or splits (false).
  std::vector<SFZone *> zones(bool layers) {
    std::vector<SFZone *> out;
    if (layers) {
      for (SFPreset *p : all(bank_->presets)) {
        for (SFZone *z : all(p->layers)) out.push_back(z);
      }
    } else {
      for (SFInstr *i : all(bank_->instrs)) {
        for (SFZone *z : all(i->splits)) out.push_back(z);
      }
    }
    return out;
  }
  // The first set is embedded in the zone, so there is at least one to pick from, but the zone
  // itself must not be null.
  SFInstance *anyInstance(SFZone *zone) {
    std::vector<SFInstance *> sets;
    for (SFInstance *s = &zone->ownGens; s != nullptr; s = s->next) sets.push_back(s);
    return sets[pick(sets.size())];
  }

  // Each bound is 0 to 129, so some ranges are reversed, such as 90 to 40, and some pass the MIDI
  // limit of 127.
  SFGenRec randomRange() {
    SFGenRec r{};
    r.amount.range.lo = static_cast<std::uint8_t>(pick(130));
    r.amount.range.hi = static_cast<std::uint8_t>(pick(130));
    return r;
  }

  // One random operation on zones of one twin; returns its code, or SF_OK when nothing fit.
  template <class Api>
  SFErr zoneStep(std::vector<typename Api::Owner *> owners,
                 std::vector<typename Api::Target *> targets, bool layers) {
    auto *owner = any(owners);
    std::vector<SFZone *> zs = zones(layers);
    // Drawn from the whole bank and not from owner's list, so a delete below is often asked of an
    // owner that does not hold the zone.
    SFZone *zone = any(zs);
    SFZone *out = nullptr;
    SFInstance *inst = nullptr;
    // Cases 0 to 13 are named and the default takes 14 and 15, so setting a generator and walking
    // the cursor each get two chances in 16.
    switch (pick(16)) {
      case 0:
        return owner ? Api::newZone(owner, any(targets, 10), &out) : kNothing;
      case 1:
        return owner ? Api::newGlobal(owner, &out) : kNothing;
      case 2:
        return owner && zone ? Api::del(owner, zone) : kNothing;
      case 3:
        return zone ? Api::change(zone, any(targets, 10)) : kNothing;
      case 4: {
        const SFGenRec r = randomRange();
        return zone ? Api::setKeyRange(zone, &r) : kNothing;
      }
      case 5: {
        const SFGenRec r = randomRange();
        return zone ? Api::setVelRange(zone, &r) : kNothing;
      }
      case 6:
      case 7: {
        const SFGenRec g = gen(pickOf(kOpers), static_cast<std::int16_t>(pick(2000)) - 1000);
        return zone ? Api::setGen(zone, &g) : kNothing;
      }
      case 8: {
        const std::uint16_t oper = pickOf(kOpers);
        return zone ? Api::delGen(zone, &oper) : kNothing;
      }
      case 9:
        return zone && owner ? (chance(50) ? Api::copy(zone, owner, &out)
                                           : Api::copyGlobal(zone, owner, &out))
                             : kNothing;
      case 10:
        return zone ? Api::instNew(zone, &inst) : kNothing;
      case 11: {
        SFZone *from = any(zs);
        // A non-null zone means zs is not empty, so from is not null either.
        return zone ? Api::instCopy(anyInstance(from), zone, &inst) : kNothing;
      }
      case 12:
        // One time in five the set comes from a zone drawn afresh, which lets a set of a different
        // zone reach the call.
        return zone ? Api::instSetCurr(zone, anyInstance(chance(80) ? zone : any(zs))) : kNothing;
      case 13:
        return zone ? Api::instDel(zone, anyInstance(chance(80) ? zone : any(zs))) : kNothing;
      case 14:
        return zone ? Api::instKeepCurr(zone) : kNothing;
      default: {  // a step of the generator walk, reading through the cursor
        if (zone == nullptr) return SF_OK;
        SFGenRec rec{};
        if (chance(30)) {
          (void)Api::firstGen(zone, &rec);
        } else {
          (void)Api::nextGen(zone, &rec);
        }
        return SF_OK;
      }
    }
  }

  SFErr recordStep() {
    std::vector<SFPreset *> presets = all(bank_->presets);
    std::vector<SFInstr *> instrs = all(bank_->instrs);
    std::vector<SFSmpl *> samples = all(bank_->smpls);
    SFPreset *preset = any(presets);
    SFInstr *instr = any(instrs);
    SFPreset *outPreset = nullptr;
    SFInstr *outInstr = nullptr;
    const Name name = nm(pickOf(kNames));
    switch (pick(13)) {
      case 0:
        return sfPresetNew(bank_, name.data(), pickOf(kBankNums), pickOf(kPresetNums),
                           any(instrs, 30), &outPreset);
      case 1:
        return preset ? sfPresetCopy(bank_, preset, pickOf(kBankNums), pickOf(kPresetNums),
                                     name.data(), &outPreset)
                      : kNothing;
      case 2:
        return preset ? sfPresetDelete(bank_, preset) : kNothing;
      case 3:
        return preset ? sfPresetSetName(bank_, preset, name.data()) : kNothing;
      case 4:
        return preset ? sfPresetSetBankID(bank_, preset, pickOf(kBankNums)) : kNothing;
      case 5:
        return preset ? sfPresetSetPresetID(bank_, preset, pickOf(kPresetNums)) : kNothing;
      case 6:
        return sfInstrNew(bank_, name.data(), any(samples, 30), &outInstr);
      case 7:
        return instr ? sfInstrCopy(bank_, instr, name.data(), &outInstr) : kNothing;
      case 8:
        return instr ? sfInstrDelete(bank_, instr) : kNothing;
      case 9:
        return instr ? sfInstrSetName(bank_, instr, name.data()) : kNothing;
      case 10:
        // With the one in 13 draw of this case, a bank delete is tried in about one of 65 record
        // steps.
        return chance(20) ? sfBankDelete(bank_, pickOf(kBankNums)) : kNothing;
      default:
        partialOnFailure_ = true;  // copies made before a failure stay
        // Source and destination are drawn independently, so they can be the same bank number.
        return sfBankCopy(bank_, pickOf(kBankNums), pickOf(kBankNums));
    }
  }
};

TEST_F(RandomEditing, RulesHoldAfterEveryStep) {
  // No step creates or deletes samples, so these stay available as split targets throughout the
  // run.
  addSample("S1");
  addSample("S2");
  addSample("S3");
  constexpr int kSteps = 6000;
  int refusedByMemory = 0;
  int succeeded = 0;
  for (int step = 0; step < kSteps; ++step) {
    const std::string before = dump();
    const bool fault = chance(10);
    // Makes the first, second or third allocation from here fail. A step that allocates less often
    // than that finishes normally.
    if (fault) platform::heapFailAt(1 + pick(3));
    // 0 edits records, 1 and 2 edit layers, 3 and 4 edit splits, so four steps in five work on
    // zones.
    const int kind = static_cast<int>(pick(5));
    partialOnFailure_ = false;
    SFErr err;
    if (kind == 0) {
      err = recordStep();
    } else if (kind <= 2) {
      err = zoneStep<LayerApi>(all(bank_->presets), all(bank_->instrs), true);
    } else {
      err = zoneStep<SplitApi>(all(bank_->instrs), all(bank_->smpls), false);
    }
    // Disarms a failure that did not fire, so that it cannot hit the dumps, the checks or a later
    // step.
    platform::heapFailAt(0);
    succeeded += err == SF_OK;
    if (err == SF_ERR_NOMEM) {
      ++refusedByMemory;
      if (!partialOnFailure_) {
        ASSERT_EQ(dump(), before) << "step " << step;
      }
    }
    // Runs whatever the step returned, so even a bank copy cut short must leave a consistent bank.
    const std::string faults = bankInvariantFaults(bank_);
    ASSERT_EQ(faults, "") << "step " << step << "\n" << dump();
  }
  // About 600 of the 6000 steps are armed; this floor shows that enough of the failures really
  // reached an allocation.
  EXPECT_GT(refusedByMemory, 50);
  // More than 2000 steps must return SF_OK, a count that includes steps with nothing to apply to
  // and all cursor walks.
  EXPECT_GT(succeeded, kSteps / 3);
}

}  // namespace
