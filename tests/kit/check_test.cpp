// tkCheckBank: one small bank per fault, and the finding it gives (kind, record, field, text),
// as records and as the JSON document.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "kit_banks.h"
#include "tarvo/kit.h"

namespace tarvo::test {
namespace {

// A clean bank (preset "Lead" plays instrument "Lead", whose split plays the looped "Wave"),
// changed by `change` before it is built.
Sf2Builder leadBank(
    const std::function<void(Sf2Builder &, std::vector<GenSpec> &, std::vector<GenSpec> &)> &change,
    bool isng = true) {
  Sf2Builder b;
  // The explicit length 8 keeps the closing zero byte, which a plain string literal conversion
  // would drop: seven letters and the terminator.
  if (isng) b.infoChunk("isng", textBytes(std::string("EMU8000\0", 8)));
  // 200 points with a loop of 20 to 180, so 160 points long: inside the sample and well over the
  // 32 points that a looped sample needs here.
  b.sample("Wave", wave(200)).loop(20, 180);
  // sampleModes 1 makes the split play the loop. ShortLoopPlayedLooped rests on this, as its
  // finding is about a loop that is really played.
  std::vector<GenSpec> split = {{54, 1}};
  std::vector<GenSpec> layer;
  // The change must run before the two loops below, which write whatever it left in split and
  // layer into the zones.
  change(b, split, layer);
  auto lead = b.instrument("Lead");
  lead.zone();
  // The generators go in ahead of sampleId, because SoundFont 2 wants the sample to be the last
  // generator of a split. The cast keeps the 16 bits: 65526 goes in as -10.
  for (const GenSpec &g : split) lead.gen(g.oper, static_cast<std::int16_t>(g.amount));
  lead.sampleId(0);
  auto preset = b.preset("Lead", 0, 0);
  preset.zone();
  for (const GenSpec &g : layer) preset.gen(g.oper, static_cast<std::int16_t>(g.amount));
  // Last in the layer for the same reason: generators after the instrument are ignored in a preset
  // zone.
  preset.instrumentId(0);
  return b;
}

// One fault and the finding expected for it. An empty field stands for a finding about the whole
// record, which must come out as a null pointer in the C struct and as null in the JSON. isng is
// false just for the case that leaves that chunk out.
struct FaultCase {
  const char *name;
  std::function<void(Sf2Builder &, std::vector<GenSpec> &, std::vector<GenSpec> &)> change;
  const char *kind;
  const char *record;
  std::optional<std::string> field;
  const char *text;
  bool isng = true;
  // GoogleTest finds this by argument lookup and prints the case's name in its messages; without
  // it, it would dump the bytes of the struct.
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class CheckFault : public ::testing::TestWithParam<FaultCase> {
 protected:
  // A member of the fixture, so the directory outlives the bank that the test body opens in it.
  TempDir dir_;
};

TEST_P(CheckFault, GivesItsFinding) {
  const FaultCase &c = GetParam();
  OpenBank bank(leadBank(c.change, c.isng), dir_, "bank.sf2");
  TKFindings *findings = nullptr;
  ASSERT_EQ(tkCheckBank(bank.handle(), &findings), TK_OK);
  // The one finding of the case's kind (a sample the fault adds may be unused as well).
  std::uint32_t at = tkFindingsCount(findings);
  // The count itself serves as "not found", since no valid index equals it. With two findings,
  // `at` starts at 2 and drops to 0 or 1 on the first match.
  for (std::uint32_t i = 0; i < tkFindingsCount(findings); ++i) {
    TKFinding any{};
    ASSERT_EQ(tkFindingGet(findings, i, &any), TK_OK);
    if (std::string(any.kind) == c.kind) {
      // After the first match `at` no longer equals the count, so a second finding of the same
      // kind fails here.
      EXPECT_EQ(at, tkFindingsCount(findings)) << "two findings of kind " << c.kind;
      at = i;
    }
  }
  // Fatal on purpose: the calls below use `at` as an index into the findings and into the JSON
  // array.
  ASSERT_LT(at, tkFindingsCount(findings)) << "no finding of kind " << c.kind;
  TKFinding f{};
  ASSERT_EQ(tkFindingGet(findings, at, &f), TK_OK);
  EXPECT_STREQ(f.kind, c.kind);
  EXPECT_EQ(f.severity, TK_SEVERITY_WARNING);
  EXPECT_STREQ(f.record, c.record);
  // The null test comes first because a std::string must not be built from a null pointer. It also
  // keeps a missing field distinct from an empty one.
  EXPECT_EQ(f.field != nullptr ? std::optional<std::string>(f.field) : std::nullopt, c.field);
  EXPECT_STREQ(f.text, c.text);
  char *json = nullptr;
  ASSERT_EQ(tkFindingsJson(findings, &json), TK_OK);
  const nlohmann::json doc = nlohmann::json::parse(json);
  // The parsed document holds its own copy, so the library's text can go right away, before any
  // assertion that could leave the test early.
  tkFree(json);
  ASSERT_EQ(doc.size(), tkFindingsCount(findings));
  // The same index serves both forms, so this also checks that the JSON rows keep the order of
  // tkFindingGet.
  const nlohmann::json &row = doc[at];
  EXPECT_EQ(row["kind"], c.kind);
  EXPECT_EQ(row["severity"], "warning");
  EXPECT_EQ(row["record"], c.record);
  EXPECT_EQ(row["field"], c.field ? nlohmann::json(*c.field) : nlohmann::json(nullptr));
  EXPECT_EQ(row["text"], c.text);
  tkFindingsFree(findings);
}

using Gens = std::vector<GenSpec>;

// Each row changes the clean bank in one way. The texts are compared whole, so a reworded message
// in the library needs its row here changed too.
const FaultCase kFaults[] = {
    {"LinkToMono",
     [](Sf2Builder &b, Gens &, Gens &) { b.sample("Pad L", wave(100)).type(4).link(0); }, "link",
     "sample \"Pad L\"", "sample link", "links to \"Wave\", a mono sample"},
    {"LoopOutside",
     [](Sf2Builder &b, Gens &, Gens &) {
       b.samples().front().loopEnd = 300;  // of "Wave", past its 200 points
     },
     "loop", "sample \"Wave\"", "loop", "20-300 lies outside the sample (0-200)"},
    {"ShortLoopPlayedLooped",
     [](Sf2Builder &b, Gens &, Gens &) { b.samples().front().loopEnd = 40; }, "loop",
     "sample \"Wave\"", "loop", "20 points long, shorter than 32 points"},
    {"InstrumentOnlyInAPreset",
     [](Sf2Builder &, Gens &, Gens &layer) {
       // The same generator is allowed in a split; putting it in the layer is what makes the
       // fault.
       layer.push_back({57, 1});
     },
     "generator", "preset 000:000 \"Lead\" layer 1", "exclusiveClass",
     "allowed only in instrument zones; players ignore it in a preset"},
    {"NotAGenerator",
     [](Sf2Builder &, Gens &split, Gens &) {
       split.push_back({14, 5});
     },
     "generator", "instrument \"Lead\" split 1", "unused1",
     "operator 14 is not a SoundFont 2 generator"},
    {"PanOutsideItsRange",
     [](Sf2Builder &, Gens &split, Gens &) {
       // Pan counts tenths of a percent, so 1500 reads as 150.0% against a limit of 500.
       split.push_back({17, 1500});
     },
     "range", "instrument \"Lead\" split 1", "pan",
     "1500 (150.0%) lies outside the range SoundFont 2.04 allows (-500 to 500)"},
    {"AttenuationBelowItsRange",
     [](Sf2Builder &, Gens &split, Gens &) {
       split.push_back({48, static_cast<std::uint16_t>(-10)});
     },
     "range", "instrument \"Lead\" split 1", "initialAttenuation",
     "-10 cB (-1.0 dB) lies outside the range SoundFont 2.04 allows (0 to 1440)"},
    {"KeysPastMidi",
     [](Sf2Builder &, Gens &split, Gens &) {
       // A range packs its low end in the low byte and its high end in the high byte, so this is
       // 0-200. It goes to the front because a key range has to be the first generator of its
       // zone.
       split.insert(split.begin(), {43, 0 | (200 << 8)});
     },
     "range", "instrument \"Lead\" split 1", "keyRange",
     "key range 0-200 reaches past 127, the highest MIDI key"},
    {"VelocitiesUpsideDown",
     [](Sf2Builder &, Gens &, Gens &layer) {
       // Low byte 100, high byte 20: the range reads 100-20. Both ends are valid velocities, so
       // the order alone is at fault.
       layer.insert(layer.begin(), {44, 100 | (20 << 8)});
     },
     "range", "preset 000:000 \"Lead\" layer 1", "velRange",
     "velocity range 100-20 starts above its end"},
    {"UnusedSample", [](Sf2Builder &b, Gens &, Gens &) { b.sample("Spare", wave(100)); }, "unused",
     "sample \"Spare\"", std::nullopt, "no instrument plays it"},
    {"MissingIsng", [](Sf2Builder &, Gens &, Gens &) {}, "info", "INFO", "isng",
     "missing: SoundFont 2 asks for the sound engine; players assume EMU8000", false},
    {"RepeatedSampleName",
     [](Sf2Builder &b, Gens &, Gens &) {
       b.sample("Wave", wave(100));
       // Playing sample 1, the copy just added, keeps it from also being a sample that no
       // instrument plays.
       b.instrument("Other").zone().sampleId(1);
       b.preset("Other", 0, 1).zone().instrumentId(1);
     },
     "name", "sample \"Wave\"", "name",
     "2 samples have this name (#1, #2); choose one as \"#N\" or \"NAME#K\""},
};

// The case name becomes part of the test name, so it must be unique in the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CheckFault, ::testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.name); });

// The unchanged bank must give nothing; this is what shows that the findings in the table above
// come from their changes.
TEST(Check, CleanBankHasNoFindingsAndArgumentsAreChecked) {
  TempDir dir;
  OpenBank bank(leadBank([](Sf2Builder &, Gens &, Gens &) {}), dir, "bank.sf2");
  TKFindings *findings = nullptr;
  ASSERT_EQ(tkCheckBank(bank.handle(), &findings), TK_OK);
  EXPECT_EQ(tkFindingsCount(findings), 0u);
  TKFinding f{};
  EXPECT_EQ(tkFindingGet(findings, 0, &f), TK_ERR_ARGUMENT);
  char *json = nullptr;
  ASSERT_EQ(tkFindingsJson(findings, &json), TK_OK);
  // No findings still make a valid document, an empty array.
  EXPECT_STREQ(json, "[]");
  tkFree(json);
  tkFindingsFree(findings);
  EXPECT_EQ(tkCheckBank(nullptr, &findings), TK_ERR_ARGUMENT);
  // The pointer still held the freed list before the call, so a refused call has to clear it;
  // otherwise a caller that frees on every path would free twice.
  EXPECT_EQ(findings, nullptr);
  EXPECT_EQ(tkCheckBank(bank.handle(), nullptr), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkFindingsCount(nullptr), 0u);
  tkFindingsFree(nullptr);
}

}  // namespace
}  // namespace tarvo::test
