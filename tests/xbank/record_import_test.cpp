// Instruments and presets copied between banks: what is shared within one import, names by
// copy number, stereo pairs in plain and pair mode, ROM admission, refusals, and faults that
// leave the destination as it was.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "bank_invariants.h"
#include "xbank_fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The ranges, generator and modulator lines of a zone dump (not its target or cursors: the
// copy's cursors stand on its first nodes, where a loaded zone has none yet).
std::string listsOf(const std::string &dump) {
  std::string out;
  std::size_t at = 0;
  while (at < dump.size()) {
    // When the last line has no newline, end is npos. The count end - at is then still larger than
    // what remains, and substr cuts it to the rest of the dump.
    const std::size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    if (line.find("cursor") == std::string::npos) {
      // Cutting at the arrow keeps what stands before it and drops the target, which is a
      // different record in the two banks.
      out += line.find(" -> ") != std::string::npos ? line.substr(0, line.find(" -> ")) : line;
      out += "\n";
    }
    // The npos case needs its own branch: npos + 1 wraps to 0 and the loop would start over from
    // the first line without end.
    at = end == std::string::npos ? dump.size() : end + 1;
  }
  return out;
}

// Fixture with a source bank whose records share instruments and samples in known ways, and a
// small destination whose names and numbers collide with some of them. The copy numbers, use
// counts and sample counts expected in the tests follow from what build() puts in the two banks,
// so a change there shifts them.
class RecordImport : public XbankTest {
 protected:
  void SetUp() override {
    XbankTest::SetUp();
    build();
  }
  // Called from SetUp and again before the runs of the file fault test, hence the releaseAll() at
  // the start. Pointers to records taken before a rebuild must not be used after it; the tests
  // look records up by name instead.
  void build() {
    releaseAll();
    Sf2Builder b;
    // The second argument of tone() differs from sample to sample, so comparing points later tells
    // which sample a copy was made from.
    const int c4 = b.sample("Piano C4", tone(300, 1)).loop(10, 290).pitch(60);
    const int c5 = b.sample("Piano C5", tone(300, 2)).loop(10, 290).pitch(72);
    const int l = b.sample("Str(L)", tone(400, 3));
    const int r = b.sample("Str(R)", tone(400, 4));
    b.stereoPair(l, r);
    // The global zone comes first, so splits->next is the Piano C4 split and the node after it is
    // the Piano C5 split. Tests reach the samples by these positions.
    const int piano = b.instrument("Piano")
                          .globalZone()
                          .gen(34, -1000)
                          .zone()
                          .keyRange(0, 60)
                          .gen(8, 5000)
                          .mod({0x0502, 48, 960, 0, 0})
                          .sampleId(c4)
                          .zone()
                          .keyRange(61, 127)
                          .sampleId(c5);
    // Plays the same Piano C4 as the instrument Piano. Importing both together should give one
    // copy of it, importing them separately two.
    const int bright = b.instrument("Piano Bright").zone().gen(8, 9000).sampleId(c4);
    const int strings = b.instrument("Strings").zone().sampleId(l).zone().sampleId(r);
    // LeftOnly and RightOnly hold one half of the stereo pair apiece, while Strings holds both.
    // This separates the cases where a pair arrives whole from those where a half arrives alone.
    const int leftOnly = b.instrument("LeftOnly").zone().sampleId(l);
    const int rightOnly = b.instrument("RightOnly").zone().sampleId(r);
    // Library, genre and morphology are nonzero here so that the zeros expected after an import
    // show that these fields are not carried over. The two Piano layers test that one instrument
    // serves both.
    b.preset("Grand", 0, 0)
        .library(5)
        .genre(6)
        .morphology(7)
        .globalZone()
        .gen(21, -500)
        .zone()
        .keyRange(0, 63)
        .instrumentId(piano)
        .zone()
        .keyRange(64, 127)
        .gen(51, 12)
        .instrumentId(piano)
        .zone()
        .instrumentId(bright);
    b.preset("Ensemble", 0, 48).zone().instrumentId(strings);
    b.preset("Halves", 0, 49).zone().instrumentId(leftOnly).zone().instrumentId(rightOnly);
    src = load(b, "src.sf2");
    Sf2Builder d;
    // The destination already has an instrument Piano and a preset Existing at 0:0. An imported
    // Piano therefore gets copy number 1, and a request for 0:0 or for the name Existing must be
    // refused.
    const int other = d.sample("Other", tone(100, 9));
    const int dp = d.instrument("Piano").zone().sampleId(other);
    d.preset("Existing", 0, 0).zone().instrumentId(dp);
    dst = load(d, "dst.sf2");
  }

  // Both lookups search the source bank, not the destination.
  SFPreset *preset(const char *name) const { return presetNamed(src, name); }
  SFInstr *instr(const char *name) const { return instrNamed(src, name); }
  // The cast is unchecked: a split's target is a sample and a layer's target is an instrument, so
  // passing the wrong kind of zone gives a wrong pointer. A global zone has a null target and
  // yields null.
  static SFSmpl *sampleOf(SFZone *split) { return static_cast<SFSmpl *>(split->target); }
  static SFInstr *instrOf(SFZone *layer) { return static_cast<SFInstr *>(layer->target); }

  // Imports into bank 1, clear of the existing 0:0, under the name "New " plus the source name.
  // The temporary behind c_str() lives until the end of the full expression, so the pointer stays
  // valid during the call.
  SFErr importPreset(const char *name, std::uint16_t presetNum, SFPresetHandle *out,
                     bool pair = false) {
    auto *call = pair ? sfSPImportPreset : sfImportPreset;
    return call(src, preset(name), dst, 1, presetNum, nameField(std::string("New ") + name).c_str(),
                out);
  }

  SFBank *src = nullptr;
  SFBank *dst = nullptr;
};

TEST_F(RecordImport, PresetBringsLayersInstrumentsAndSamplesSharedWithinTheImport) {
  const int samplesBefore = countOf(dst->smpls);
  SFPresetHandle p = nullptr;
  ASSERT_EQ(importPreset("Grand", 3, &p), SF_OK);
  ASSERT_NE(p, nullptr);
  // The new preset stands at the head of the destination's list.
  EXPECT_EQ(dst->presets, p);
  EXPECT_EQ(nameText(p->phdr.name), "New Grand");
  EXPECT_EQ(p->phdr.bank, 1);
  EXPECT_EQ(p->phdr.preset, 3);
  // Packed fields are read by value: a reference to them may be misaligned.
  EXPECT_EQ(std::uint32_t{p->phdr.library}, 0u);
  EXPECT_EQ(std::uint32_t{p->phdr.genre}, 0u);
  EXPECT_EQ(std::uint32_t{p->phdr.morphology}, 0u);
  EXPECT_EQ(p->copyNum, 0u);
  // The layers as in the source: global first, then the three instrument layers in order.
  ASSERT_EQ(countOf(p->layers), 4);
  SFZone *global = p->layers;
  EXPECT_EQ(global->target, nullptr);
  EXPECT_EQ(listsOf(dumpZone(dst, global, true)),
            listsOf(dumpZone(src, preset("Grand")->layers, true)));
  SFZone *l1 = global->next, *l2 = l1->next, *l3 = l2->next;
  // Both Piano layers play one new instrument.
  EXPECT_EQ(instrOf(l1), instrOf(l2));
  // The count is per layer that refers to the instrument: the layers for keys 0-63 and 64-127 make
  // two.
  EXPECT_EQ(instrOf(l1)->useCount, 2u);
  EXPECT_EQ(l2->keyLo, 64);
  EXPECT_EQ(l2->ownGens.gens->rec.oper, 51);
  // The destination had an instrument Piano: the copy shows as Piano1, stored as Piano.
  EXPECT_EQ(nameText(instrOf(l1)->inst.name), "Piano");
  EXPECT_EQ(instrOf(l1)->copyNum, 1u);
  EXPECT_EQ(nameText(instrOf(l3)->inst.name), "Piano Bright");
  // No instrument of this name was in the destination, so the copy keeps number 0, unlike Piano.
  EXPECT_EQ(instrOf(l3)->copyNum, 0u);
  // The splits as in the source, generators and modulators included.
  SFInstr *newPiano = instrOf(l1);
  const SFInstr *oldPiano = instr("Piano");
  // The loop goes on while either list has nodes, so a missing or surplus split is noticed. The
  // ASSERT leaves the test before the step would read next through a null pointer.
  for (SFZone *a = newPiano->splits, *b = oldPiano->splits; a != nullptr || b != nullptr;
       a = a->next, b = b->next) {
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(listsOf(dumpZone(dst, a, false)), listsOf(dumpZone(src, b, false)));
  }
  // Piano Bright plays the same new Piano C4 as Piano: two new samples in all.
  EXPECT_EQ(countOf(dst->smpls), samplesBefore + 2);
  SFSmpl *c4 = sampleOf(newPiano->splits->next);
  EXPECT_EQ(sampleOf(instrOf(l3)->splits), c4);
  // One split in Piano and one in Piano Bright. That two layers play Piano does not raise the
  // sample's count, since uses are counted from splits.
  EXPECT_EQ(c4->useCount, 2u);
  EXPECT_EQ(samplePoints(dst, c4), tone(300, 1));
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

// Sharing lasts for one import call. The second call finds the first call's copies in the
// destination but makes its own instruments and samples.
TEST_F(RecordImport, SecondImportOfThePresetCopiesEverythingAgainUnderCopyNumbers) {
  SFPresetHandle first = nullptr, second = nullptr;
  ASSERT_EQ(importPreset("Grand", 3, &first), SF_OK);
  ASSERT_EQ(sfImportPreset(src, preset("Grand"), dst, 1, 4, nameField("Grand 2").c_str(), &second),
            SF_OK);
  // layers->next skips the global layer and lands on the first Piano layer.
  SFInstr *a = instrOf(first->layers->next);
  SFInstr *b = instrOf(second->layers->next);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->copyNum, 2u);  // Piano and Piano1 are taken
  SFSmpl *sa = sampleOf(a->splits->next);
  SFSmpl *sb = sampleOf(b->splits->next);
  EXPECT_NE(sa, sb);
  // Checked first because EXPECT_STRNE also passes when just one of the two pointers is null. The
  // copies must have data files of their own, not one path in common.
  EXPECT_NE(sa->dataFile, nullptr);
  EXPECT_STRNE(sa->dataFile, sb->dataFile);
  EXPECT_EQ(nameText(sb->shdr.name), "Piano C4");
  // The first import took the plain name Piano C4 with number 0, so the second copy gets 1.
  EXPECT_EQ(sb->copyNum, 1u);
  EXPECT_EQ(sa->useCount, 2u);
  EXPECT_EQ(sb->useCount, 2u);
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

TEST_F(RecordImport, TwoInstrumentImportsCopyASharedSampleTwiceUnlessTheCheckIsOn) {
  SFInstrHandle a = nullptr, b = nullptr;
  ASSERT_EQ(sfImportInstr(src, instr("Piano"), dst, nameField("P1").c_str(), &a), SF_OK);
  ASSERT_EQ(sfImportInstr(src, instr("Piano Bright"), dst, nameField("P2").c_str(), &b), SF_OK);
  EXPECT_NE(sampleOf(a->splits->next), sampleOf(b->splits));
  ASSERT_EQ(sfCheckDuplicateSmpl(dst, 1), SF_OK);
  SFInstrHandle c = nullptr;
  // Four samples at this point: Other, the two copied with Piano, and the second Piano C4 that
  // came with Piano Bright. With the check on, the third import must leave it at four.
  const int samples = countOf(dst->smpls);
  ASSERT_EQ(sfImportInstr(src, instr("Piano Bright"), dst, nameField("P3").c_str(), &c), SF_OK);
  EXPECT_EQ(countOf(dst->smpls), samples);
  // The first duplicate in list order: the newest copy, P2's, stands first.
  EXPECT_EQ(sampleOf(c->splits), sampleOf(b->splits));
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

TEST_F(RecordImport, PlainImportLinksPairsThatCameAlongAndMakesLoneHalvesMono) {
  SFInstrHandle both = nullptr, left = nullptr;
  ASSERT_EQ(sfImportInstr(src, instr("Strings"), dst, nameField("S").c_str(), &both), SF_OK);
  SFSmpl *l = sampleOf(both->splits), *r = sampleOf(both->splits->next);
  // Both halves came with one instrument, so the copies are linked to each other and keep their
  // left and right types.
  EXPECT_EQ(l->linked, r);
  EXPECT_EQ(r->linked, l);
  EXPECT_EQ(l->shdr.sampleType, kSampleLeft);
  EXPECT_EQ(r->shdr.sampleType, kSampleRight);
  // The destination already holds a linked Str(L) and Str(R) from the first import. The new left
  // half must not be tied to that older right half.
  ASSERT_EQ(sfImportInstr(src, instr("LeftOnly"), dst, nameField("L").c_str(), &left), SF_OK);
  SFSmpl *lone = sampleOf(left->splits);
  EXPECT_EQ(lone->linked, nullptr);
  EXPECT_EQ(lone->shdr.sampleType, kSampleMono);
  EXPECT_EQ(nameText(lone->shdr.name), "Str(L)");
  // Number 0 belongs to the Str(L) that came with Strings.
  EXPECT_EQ(lone->copyNum, 1u);
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

TEST_F(RecordImport, PairModeBringsBothHalvesForOneSplitOnTheRightHalf) {
  const int samples = countOf(dst->smpls);
  SFInstrHandle out = nullptr;
  ASSERT_EQ(sfSPImportInstr(src, instr("RightOnly"), dst, nameField("R").c_str(), &out), SF_OK);
  // Pair mode holds for the duration of the call; the bank's flag must be back at 0 when it
  // returns.
  EXPECT_EQ(dst->pairMode, 0u);
  // Two samples arrive for a single split, because the left half is brought along with the right
  // one that the split plays.
  EXPECT_EQ(countOf(dst->smpls), samples + 2);
  SFSmpl *used = sampleOf(out->splits);
  // The split must play the right half, as in the source, and not whichever half was copied first.
  EXPECT_EQ(used->shdr.sampleType, kSampleRight);
  EXPECT_EQ(nameText(used->shdr.name), "Str(R)");
  ASSERT_NE(used->linked, nullptr);
  EXPECT_EQ(used->linked->linked, used);
  // The left half is in the bank as a partner, but no split plays it, so its use count stays 0.
  EXPECT_EQ(used->linked->useCount, 0u);
  EXPECT_EQ(samplePoints(dst, used), tone(400, 4));
  EXPECT_EQ(samplePoints(dst, used->linked), tone(400, 3));
}

TEST_F(RecordImport, PairModePresetCopiesAPairUsedByTwoInstrumentsOnce) {
  const int samples = countOf(dst->smpls);
  SFPresetHandle p = nullptr;
  ASSERT_EQ(importPreset("Halves", 9, &p, true), SF_OK);
  // LeftOnly asks for the pair from one side and RightOnly from the other. Two new samples, not
  // four, show that the second instrument reuses the pair copied for the first.
  EXPECT_EQ(countOf(dst->smpls), samples + 2);
  SFSmpl *l = sampleOf(instrOf(p->layers)->splits);
  SFSmpl *r = sampleOf(instrOf(p->layers->next)->splits);
  EXPECT_EQ(l->linked, r);
  EXPECT_EQ(r->linked, l);
  EXPECT_EQ(l->useCount, 1u);
  EXPECT_EQ(r->useCount, 1u);
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

TEST_F(RecordImport, PlainPresetWithEachHalfInItsOwnInstrumentCopiesEachOnceAsMono) {
  const int samples = countOf(dst->smpls);
  SFPresetHandle p = nullptr;
  ASSERT_EQ(importPreset("Halves", 9, &p), SF_OK);
  // The same number of samples as in pair mode, but unlinked: in a plain import, halves that
  // arrive in different instruments do not form a pair, even within one preset.
  EXPECT_EQ(countOf(dst->smpls), samples + 2);
  for (SFZone *layer = p->layers; layer != nullptr; layer = layer->next) {
    SFSmpl *s = sampleOf(instrOf(layer)->splits);
    EXPECT_EQ(s->shdr.sampleType, kSampleMono);
    EXPECT_EQ(s->linked, nullptr);
  }
}

TEST_F(RecordImport, ImportIntoTheSourceBankItself) {
  // Looked up before the import, because afterwards the bank holds two records with each of these
  // names.
  SFInstr *strings = instr("Strings");
  SFSmpl *left = sampleNamed(src, "Str(L)");
  SFPresetHandle p = nullptr;
  // Source and destination are the same bank. Number 50 is free there; 0, 48 and 49 are taken by
  // the source presets.
  ASSERT_EQ(sfImportPreset(src, preset("Ensemble"), src, 0, 50, nameField("Copy").c_str(), &p),
            SF_OK);
  SFInstr *copy = instrOf(p->layers);
  EXPECT_NE(copy, strings);
  // The original Strings occupies number 0 in this bank, so the copy is 1. The same holds for the
  // sample Str(L) below.
  EXPECT_EQ(copy->copyNum, 1u);
  SFSmpl *l = sampleOf(copy->splits);
  EXPECT_NE(l, left);
  EXPECT_EQ(l->copyNum, 1u);
  EXPECT_EQ(samplePoints(src, l), tone(400, 3));
  EXPECT_EQ(l->linked, sampleOf(copy->splits->next));
  EXPECT_EQ(bankInvariantFaults(src), "");
}

// One call that must be refused, with the error code it must give. The call writes its result
// handle through out.
struct Refusal {
  const char *label;
  std::function<SFErr(SFBank *src, SFBank *dst, void **out)> run;
  SFErr code;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const Refusal &c, std::ostream *os) { *os << c.label; }
};

class ImportRefusal : public RecordImport, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImportRefusal, ChangesNothing) {
  const std::string before = bankState(dst);
  const std::string srcBefore = bankState(src);
  // A non-null marker that is never dereferenced: finding null afterwards proves that the refused
  // call itself cleared the result.
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(GetParam().run(src, dst, &out), GetParam().code);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(bankState(dst), before);
  EXPECT_EQ(bankState(src), srcBefore);
  EXPECT_EQ(tempCount(), 0u);
}

// Finds the preset by name in the bank it passes as source, so it cannot express a preset from a
// foreign bank. A null name is handed on as null instead of going through nameField.
SFErr presetCall(SFBank *s, SFBank *d, void **out, const char *from, std::uint16_t bank,
                 std::uint16_t num, const char *name, bool pair = false) {
  auto *call = pair ? sfSPImportPreset : sfImportPreset;
  return call(s, presetNamed(s, from), d, bank, num,
              name == nullptr ? nullptr : nameField(name).c_str(),
              reinterpret_cast<SFPresetHandle *>(out));
}

// Takes the instrument pointer itself, so a case can combine one bank with an instrument of
// another.
SFErr instrCall(SFBank *s, SFBank *d, void **out, SFInstr *from, const char *name,
                bool pair = false) {
  auto *call = pair ? sfSPImportInstr : sfImportInstr;
  return call(s, from, d, name == nullptr ? nullptr : nameField(name).c_str(),
              reinterpret_cast<SFInstrHandle *>(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusal,
    ::testing::Values(Refusal{"PresetNumberAbove127",
                              [](SFBank *s, SFBank *d, void **o) {
                                return presetCall(s, d, o, "Grand", 0, 128, "X");
                              },
                              SF_ERR_PRESET_ID_RANGE},
                      Refusal{"BankNumberAbove128",
                              [](SFBank *s, SFBank *d, void **o) {
                                return presetCall(s, d, o, "Grand", 129, 1, "X");
                              },
                              SF_ERR_BANK_ID_RANGE},
                      Refusal{"PresetRangeBeforeBankRange",
                              [](SFBank *s, SFBank *d, void **o) {
                                // Both numbers are out of range, so the code returned shows which
                                // one is tested first.
                                return presetCall(s, d, o, "Grand", 300, 200, "X");
                              },
                              SF_ERR_PRESET_ID_RANGE},
                      Refusal{"NumbersTaken",
                              [](SFBank *s, SFBank *d, void **o) {
                                return presetCall(s, d, o, "Grand", 0, 0, "X");
                              },
                              SF_ERR_PRESET_ID_USED},
                      Refusal{"NumbersBeforeName",
                              [](SFBank *s, SFBank *d, void **o) {
                                // The numbers and the name are both taken by the preset Existing;
                                // the error for the numbers must win.
                                return presetCall(s, d, o, "Grand", 0, 0, "Existing");
                              },
                              SF_ERR_PRESET_ID_USED},
                      Refusal{"PresetNameTaken",
                              [](SFBank *s, SFBank *d, void **o) {
                                // 0:5 is free, which leaves the name as the only conflict. This
                                // case goes through the pair mode call.
                                return presetCall(s, d, o, "Grand", 0, 5, "Existing", true);
                              },
                              SF_ERR_PRESET_NAME_USED},
                      Refusal{"PresetOfAnotherBank",
                              [](SFBank *s, SFBank *d, void **o) {
                                // Calls the import directly because the source bank given is d
                                // while the preset belongs to s, which presetCall cannot do.
                                return sfImportPreset(d, presetNamed(s, "Grand"), d, 0, 5,
                                                      nameField("X").c_str(),
                                                      reinterpret_cast<SFPresetHandle *>(o));
                              },
                              SF_ERR_PRESET_NOT_FOUND},
                      Refusal{"InstrumentNameTaken",
                              [](SFBank *s, SFBank *d, void **o) {
                                // The name asked for by the caller must be unused. Copy numbers
                                // resolve clashes for instruments that a preset brings along, not
                                // for this one.
                                return instrCall(s, d, o, instrNamed(s, "Strings"), "Piano");
                              },
                              SF_ERR_INSTR_NAME_USED},
                      Refusal{"InstrumentOfAnotherBank",
                              [](SFBank *s, SFBank *d, void **o) {
                                return instrCall(d, d, o, instrNamed(s, "Strings"), "X", true);
                              },
                              SF_ERR_INSTR_NOT_FOUND},
                      Refusal{"NullInstrumentName",
                              [](SFBank *s, SFBank *d, void **o) {
                                return instrCall(s, d, o, instrNamed(s, "Strings"), nullptr);
                              },
                              SF_ERR_FAILED},
                      Refusal{"NullPresetName",
                              [](SFBank *s, SFBank *d,
                                 void **o) { return presetCall(s, d, o, "Grand", 0, 5, nullptr); },
                              SF_ERR_FAILED}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RecordImport, RomSampleBetweenBanksOfDifferentRomsGives612BeforeAnything) {
  Sf2Builder b;
  b.infoChunk("irom", romName("1MGM"));
  // The RAM sample is in the first split and the ROM sample in the second. An import that copied
  // as it went would have added Ram before meeting the mismatch, and the state and temporary file
  // checks would show it.
  const int ram = b.sample("Ram", tone(200, 1));
  const int rom = b.romSample("RomPiano", 1000, 5000);
  const int i = b.instrument("Mixed").zone().sampleId(ram).zone().sampleId(rom);
  b.preset("Mixed", 0, 0).zone().instrumentId(i);
  SFBank *romSrc = load(b, "rom.sf2");
  const std::string before = bankState(dst);
  SFPresetHandle p = nullptr;
  EXPECT_EQ(sfImportPreset(romSrc, romSrc->presets, dst, 0, 9, nameField("X").c_str(), &p),
            SF_ERR_ROM_MISMATCH);
  SFInstrHandle in = nullptr;
  EXPECT_EQ(sfSPImportInstr(romSrc, romSrc->instrs, dst, nameField("X").c_str(), &in),
            SF_ERR_ROM_MISMATCH);
  EXPECT_EQ(bankState(dst), before);
  EXPECT_EQ(tempCount(), 0u);
  // Between banks of the same ROM the ROM sample is shared by its start.
  Sf2Builder d;
  d.infoChunk("irom", romName("1MGM"));
  // Same start as RomPiano but a different name, so a match cannot come from the name.
  d.romSample("There", 1000, 5000);
  SFBank *romDst = load(d, "romdst.sf2");
  ASSERT_EQ(sfImportPreset(romSrc, romSrc->presets, romDst, 0, 9, nameField("X").c_str(), &p),
            SF_OK);
  EXPECT_EQ(sampleOf(instrOf(p->layers)->splits->next), romDst->lastRomSmpl);
  // The existing ROM sample plus the copy of Ram; RomPiano adds no record of its own.
  EXPECT_EQ(countOf(romDst->smpls), 2);
}

// Every import with every allocation failing in turn, and with file operations failing.
struct Op {
  const char *label;
  std::function<SFErr(SFBank *src, SFBank *dst)>
      run;  // A failing row prints its name, not its bytes.
  friend void PrintTo(const Op &c, std::ostream *os) { *os << c.label; }
};

class RecordImportFaults : public RecordImport, public ::testing::WithParamInterface<Op> {};

TEST_P(RecordImportFaults, HeapFaultsLeaveTheDestinationAsItWas) {
  // The label's first letter turns the duplicate check on, which among the operations below
  // applies to DuplicateCheckOn alone. Another label beginning with D would turn it on too. It is
  // set before the state is recorded, so it is part of the state to be preserved.
  ASSERT_EQ(sfCheckDuplicateSmpl(dst, GetParam().label[0] == 'D' ? 1 : 0), SF_OK);
  const std::string before = bankState(dst);
  const std::size_t blocks = liveBlocks();
  // The banks are not rebuilt between runs, so a failed import that left something behind would
  // also disturb the runs after it.
  const int runs = heapFaultLoop([&] { return GetParam().run(src, dst); },
                                 [&](bool failed, SFErr err) {
                                   if (!failed) {
                                     // A run without a fault really imports, so the destination is
                                     // meant to differ from the recorded state and is not
                                     // compared.
                                     EXPECT_EQ(err, SF_OK);
                                     return;
                                   }
                                   EXPECT_EQ(err, SF_ERR_NOMEM);
                                   EXPECT_EQ(bankState(dst), before);
                                   EXPECT_EQ(tempCount(), 0u);
                                   EXPECT_EQ(liveBlocks(), blocks);
                                   // Matters for the pair operations: the flag must be reset on
                                   // the failure path as well.
                                   EXPECT_EQ(dst->pairMode, 0u);
                                 });
  // Guards against a loop that ends early and so proves next to nothing.
  EXPECT_GT(runs, 5);
  EXPECT_EQ(bankInvariantFaults(dst), "");
}

TEST_P(RecordImportFaults, FileFaultsLeaveTheDestinationAsItWas) {
  using platform::FileOp;
  for (const FileOp op :
       {FileOp::Create, FileOp::Seek, FileOp::Read, FileOp::Write, FileOp::Close}) {
    // Declared outside the lambdas so that the state recorded by the setup step reaches the check
    // of the same run.
    std::string before;
    fileFaultLoop(
        op,
        [&] {
          // Fresh banks are needed because an import can succeed in spite of a fault. Its preset
          // at 1:1 or its instrument N would then make the next attempt fail for a name or number
          // already taken.
          build();
          ASSERT_EQ(sfCheckDuplicateSmpl(dst, GetParam().label[0] == 'D' ? 1 : 0), SF_OK);
          before = bankState(dst);
        },
        [&] { return GetParam().run(src, dst); },
        [&](bool failed, SFErr err) {
          if (!failed) {
            EXPECT_EQ(err, SF_OK);
            return;
          }
          if (err == SF_OK) return;  // a probe of the duplicate test failed: no duplicate, no harm
          EXPECT_TRUE(err == SF_ERR_OPEN || err == SF_ERR_READ || err == SF_ERR_WRITE) << err;
          EXPECT_EQ(bankState(dst), before);
          EXPECT_EQ(tempCount(), 0u);
        });
  }
}

// The operations use the name N and, for presets, the numbers 1:1, both free in a newly built
// destination, so a failure comes from the injected fault and not from a refusal.
INSTANTIATE_TEST_SUITE_P(
    Ops, RecordImportFaults,
    ::testing::Values(
        Op{"Preset",
           [](SFBank *s, SFBank *d) {
             SFPresetHandle p = nullptr;
             return sfImportPreset(s, presetNamed(s, "Grand"), d, 1, 1, nameField("N").c_str(), &p);
           }},
        Op{"PairPreset",
           [](SFBank *s, SFBank *d) {
             // Halves in pair mode covers a fault while a pair is shared by two instruments.
             SFPresetHandle p = nullptr;
             return sfSPImportPreset(s, presetNamed(s, "Halves"), d, 1, 1, nameField("N").c_str(),
                                     &p);
           }},
        Op{"Instrument",
           [](SFBank *s, SFBank *d) {
             SFInstrHandle i = nullptr;
             return sfImportInstr(s, instrNamed(s, "Strings"), d, nameField("N").c_str(), &i);
           }},
        Op{"PairInstrument",
           [](SFBank *s, SFBank *d) {
             SFInstrHandle i = nullptr;
             return sfSPImportInstr(s, instrNamed(s, "Strings"), d, nameField("N").c_str(), &i);
           }},
        Op{"DuplicateCheckOn",
           [](SFBank *s, SFBank *d) {
             // The same call as in Preset; the difference is the duplicate check, which the tests
             // switch on from the label.
             SFPresetHandle p = nullptr;
             return sfImportPreset(s, presetNamed(s, "Grand"), d, 1, 1, nameField("N").c_str(), &p);
           }}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
