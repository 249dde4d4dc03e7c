// Small banks made directly in the model, record by record, for tests of the operations over
// the model. No file is involved: each test shows in a few calls what its bank holds.
//
//   BankFixture f;
//   SFSmpl *a = f.sample("A"), *b = f.sample("B");
//   SFInstr *x = f.instrument("X", {kGlobal, a, b});   // a global split, then splits on a, b
//   SFPreset *p = f.preset("P", 0, 0, {x});
//   f.gen(BankFixture::zone(x, 1), 8, 5000);
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "model/records.h"

namespace tarvo::test {

// Stands for a global zone in the zone lists given to BankFixture::instrument and ::preset.
inline constexpr std::nullptr_t kGlobal = nullptr;

// A 20-byte name field holding `text`, cut at 20 bytes and zero-filled after it.
std::string nameField(const std::string &text);
// The characters of a 20-byte name field before its first zero byte (all 20 when none).
std::string nameText(const char name[20]);

// A bank built in memory from the private heap. Every record is appended at the tail of its
// list, so lists hold records in the order they were made, as a loaded file holds them; the use
// counts of instruments and samples are kept equal to the zones that target them. The
// destructor frees the bank with bankFree; when no other fixture is alive, it fails the test if
// the heap then holds more blocks than before the first live fixture was made (so engine
// objects made inside a fixture's lifetime must be gone by the end of it).
class BankFixture {
 public:
  BankFixture();
  ~BankFixture();
  BankFixture(const BankFixture &) = delete;
  BankFixture &operator=(const BankFixture &) = delete;

  SFBank *bank() const { return bank_; }

  // A mono 16-bit sample: points 0 to 1000, loop 100 to 900, 44100 Hz, original pitch 60, not
  // in a device (devHandle -1). Tests set other fields on the record directly.
  SFSmpl *sample(const std::string &name);
  // Makes the two samples a stereo pair: types left and right, each linked to the other.
  static void link(SFSmpl *left, SFSmpl *right);

  // An instrument with one split per listed sample, in list order; kGlobal makes a global split
  // at that place.
  SFInstr *instrument(const std::string &name, std::initializer_list<SFSmpl *> samples = {});
  // A preset with one layer per listed instrument, in list order; kGlobal makes a global layer.
  SFPreset *preset(const std::string &name, std::uint16_t bankNum, std::uint16_t presetNum,
                   std::initializer_list<SFInstr *> instrs = {});

  // A zone on the target (null: a global zone) appended at the tail of the zone list.
  SFZone *split(SFInstr *instr, SFSmpl *sample);
  SFZone *layer(SFPreset *preset, SFInstr *instr);
  // A global zone put at the head of the zone list, where editing puts it.
  SFZone *globalZone(SFInstr *instr);
  SFZone *globalZone(SFPreset *preset);

  // The n-th zone, counted from 0; null past the end.
  static SFZone *zone(SFInstr *instr, int n);
  static SFZone *zone(SFPreset *preset, int n);

  // A generator appended at the tail of the zone's current generator set. A run of appends to
  // one list costs no walk per call (see TailCache).
  SFGen *gen(SFZone *zone, std::uint16_t oper, std::int16_t amount);
  // A modulator appended at the tail of the zone's modulator set.
  SFMod *mod(SFZone *zone, std::uint16_t src, std::uint16_t dest, std::int16_t amount,
             std::uint16_t amtSrc = 0, std::uint16_t trans = 0);
  static void keyRange(SFZone *zone, std::uint8_t lo, std::uint8_t hi);
  static void velRange(SFZone *zone, std::uint8_t lo, std::uint8_t hi);

 private:
  SFZone *newZone(void *target);

  // The list gen() or mod() appended to last and its tail, so that the next append to it goes
  // there at once: a zone of 65535 generators is made in linear time. The tail is trusted only
  // while the heap has freed nothing since (so it cannot have been deleted by an edit) and it
  // is still the tail.
  template <class Node>
  struct TailCache {
    Node **head = nullptr;
    Node *tail = nullptr;
    std::uint64_t frees = 0;
  };
  template <class Node>
  static void append(Node **head, Node *node, TailCache<Node> *cache);

  SFBank *bank_;
  TailCache<SFGen> genTail_;
  TailCache<SFMod> modTail_;
};

}  // namespace tarvo::test
