// Banks built record by record in the model for the query and edit tests.
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/bank.h"
#include "platform/heap.h"
#include "platform/memory.h"

namespace tarvo::test {

namespace {

// A record from the private heap; a fixture that cannot be built ends the test run.
template <class T>
T *make() {
  T *record = newRecord<T>();
  // ADD_FAILURE only records the message and returns, so the abort is what keeps callers from
  // writing through a null record.
  if (record == nullptr) {
    ADD_FAILURE() << "the private heap refused a fixture record";
    std::abort();
  }
  return record;
}

// Copies all 20 bytes, zeros included, so nothing of an earlier name stays behind. A name of 20
// characters or more leaves the field without a terminator.
void setName(char field[20], const std::string &text) {
  const std::string bytes = nameField(text);
  std::memcpy(field, bytes.data(), 20);
}

// The address of the `next` field that ends a list: where a new tail node goes.
template <class Node>
Node **tailLink(Node **head) {
  while (*head != nullptr) head = &(*head)->next;
  // For an empty list this is the address of the head pointer itself, so appending needs no
  // special case.
  return head;
}

// Blocks the heap has freed since load (failed allocations count too: they only make the tail
// caches start afresh).
std::uint64_t heapFrees() { return platform::heapAllocCalls() - platform::heapLiveBlocks(); }

// Links a preset, instrument or sample at the tail of the bank's list as the engine's links do:
// it records its bank and the record before it.
template <class Node>
void bankLinkTail(SFBank *bank, Node **head, Node *node) {
  Node *before = nullptr;
  for (Node *at = *head; at != nullptr; at = at->next) before = at;
  *tailLink(head) = node;
  node->prev = before;
  node->inBank = bank;
}

// Counts from 0 and returns null when the list is too short.
template <class Node>
Node *nth(Node *head, int n) {
  while (head != nullptr && n-- > 0) head = head->next;
  return head;
}

}  // namespace

// The result is always 20 bytes long: shorter text is filled up with zeros and longer text is cut.
std::string nameField(const std::string &text) {
  std::string field(20, '\0');
  std::memcpy(field.data(), text.data(), std::min<std::size_t>(text.size(), 20));
  return field;
}

std::string nameText(const char name[20]) {
  std::size_t len = 0;
  while (len < 20 && name[len] != '\0') ++len;
  return std::string(name, len);
}

namespace {
// Fixtures can be alive together and die in any order, so the leak check compares the heap
// when the last live fixture is gone with the heap before the first of them was made.
int g_liveFixtures = 0;
std::size_t g_blocksBeforeFirst = 0;
}  // namespace

BankFixture::BankFixture() {
  // The count is taken before bankAlloc, so the first bank's own blocks are not part of the
  // baseline.
  if (g_liveFixtures++ == 0) g_blocksBeforeFirst = platform::heapLiveBlocks();
  bank_ = bankAlloc();
  if (bank_ == nullptr) {
    ADD_FAILURE() << "the private heap refused the fixture bank";
    std::abort();
  }
  bank_->ifil = {2, 1};
}

BankFixture::~BankFixture() {
  // Has to come before the comparison below. Records hung into the bank's lists are freed with it,
  // so tests must not free them themselves.
  bankFree(bank_);
  if (--g_liveFixtures == 0) {
    EXPECT_EQ(platform::heapLiveBlocks(), g_blocksBeforeFirst) << "the bank leaked heap blocks";
  }
}

SFSmpl *BankFixture::sample(const std::string &name) {
  auto *s = make<SFSmpl>();
  setName(s->shdr.name, name);
  s->shdr.start = 0;
  s->shdr.end = 1000;
  s->shdr.loopStart = 100;
  s->shdr.loopEnd = 900;
  s->shdr.sampleRate = 44100;
  s->shdr.originalPitch = 60;
  s->shdr.sampleType = kSampleMono;
  s->bitSize = 16;
  s->devHandle = -1;
  bankLinkTail(bank_, &bank_->smpls, s);
  return s;
}

// Sets types and pointers on both sides at once, as a link in one direction would not be a stereo
// pair.
void BankFixture::link(SFSmpl *left, SFSmpl *right) {
  left->shdr.sampleType = kSampleLeft;
  right->shdr.sampleType = kSampleRight;
  left->linked = right;
  right->linked = left;
}

SFInstr *BankFixture::instrument(const std::string &name, std::initializer_list<SFSmpl *> samples) {
  auto *instr = make<SFInstr>();
  setName(instr->inst.name, name);
  bankLinkTail(bank_, &bank_->instrs, instr);
  for (SFSmpl *s : samples) split(instr, s);
  return instr;
}

SFPreset *BankFixture::preset(const std::string &name, std::uint16_t bankNum,
                              std::uint16_t presetNum, std::initializer_list<SFInstr *> instrs) {
  auto *p = make<SFPreset>();
  setName(p->phdr.name, name);
  p->phdr.bank = bankNum;
  p->phdr.preset = presetNum;
  bankLinkTail(bank_, &bank_->presets, p);
  for (SFInstr *i : instrs) layer(p, i);
  return p;
}

// Every zone goes through zoneInit, because gen and mod follow currGens and currMods without a
// null check.
SFZone *BankFixture::newZone(void *target) {
  auto *zone = make<SFZone>();
  zoneInit(zone, target);
  return zone;
}

SFZone *BankFixture::split(SFInstr *instr, SFSmpl *sample) {
  SFZone *zone = newZone(sample);
  // Keeps the count equal to the number of splits that play the sample, which is the rule
  // bankInvariantFaults recounts.
  if (sample != nullptr) ++sample->useCount;
  *tailLink(&instr->splits) = zone;
  return zone;
}

SFZone *BankFixture::layer(SFPreset *preset, SFInstr *instr) {
  SFZone *zone = newZone(instr);
  if (instr != nullptr) ++instr->useCount;
  *tailLink(&preset->layers) = zone;
  return zone;
}

// Goes in at the head, where a global zone belongs, so it moves the other zones up by one: what
// was zone(instr, 0) becomes zone(instr, 1). No use count changes, since there is no target.
SFZone *BankFixture::globalZone(SFInstr *instr) {
  SFZone *zone = newZone(nullptr);
  zone->next = instr->splits;
  instr->splits = zone;
  return zone;
}

SFZone *BankFixture::globalZone(SFPreset *preset) {
  SFZone *zone = newZone(nullptr);
  zone->next = preset->layers;
  preset->layers = zone;
  return zone;
}

template <class Node>
void BankFixture::append(Node **head, Node *node, TailCache<Node> *cache) {
  const bool known = cache->head == head && cache->frees == heapFrees() && cache->tail != nullptr &&
                     cache->tail->next == nullptr;
  *(known ? &cache->tail->next : tailLink(head)) = node;
  *cache = TailCache<Node>{head, node, heapFrees()};
}

// The number counts every zone, a global one included, and a number past the end gives null.
SFZone *BankFixture::zone(SFInstr *instr, int n) { return nth(instr->splits, n); }
SFZone *BankFixture::zone(SFPreset *preset, int n) { return nth(preset->layers, n); }

SFGen *BankFixture::gen(SFZone *zone, std::uint16_t oper, std::int16_t amount) {
  auto *g = make<SFGen>();
  g->rec.oper = oper;
  g->rec.amount.shAmount = amount;
  append(&zone->currGens->gens, g, &genTail_);
  return g;
}

SFMod *BankFixture::mod(SFZone *zone, std::uint16_t src, std::uint16_t dest, std::int16_t amount,
                        std::uint16_t amtSrc, std::uint16_t trans) {
  auto *m = make<SFMod>();
  m->rec = SFModRec{src, dest, amount, amtSrc, trans};
  append(&zone->currMods->mods, m, &modTail_);
  return m;
}

// Writes the zone's own fields and adds no generator. The limits are not checked, so a test can
// also build a range that breaks the rules.
void BankFixture::keyRange(SFZone *zone, std::uint8_t lo, std::uint8_t hi) {
  zone->keyLo = lo;
  zone->keyHi = hi;
}

void BankFixture::velRange(SFZone *zone, std::uint8_t lo, std::uint8_t hi) {
  zone->velLo = lo;
  zone->velHi = hi;
}

}  // namespace tarvo::test
