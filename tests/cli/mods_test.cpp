// tarvo mods, set-mod and del-mod: the views of the reference bank, modulator fields in words
// set and read back, several zones changed at once, sample offsets, and refused command lines.
#include "cli_fixture.h"

using namespace tarvo::test;

namespace {

// No --zone is given, yet the heading names split 2: split 1 is Piano's global split, which holds
// no sample, so the view falls on the split that does. The whole output is compared, so a changed
// column width, row order or number format breaks this test as surely as a wrong amount. The nine
// default rows come first and the split's own modulator, of kind shared, comes last.
TEST_F(CliTest, ModsShowsDefaultsGlobalAndSharedModulators) {
  const ProcessResult r = runTarvo({"mods", bank_, "instrument", "Piano"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "instrument \"Piano\": split 2 (global split 1)\n"
            "kind     amount  source                 destination            amount source    "
            "      transform\n"
            "default   -2400  velocity -linear       initialFilterFc        velocity -switch "
            "      linear\n"
            "default      50  pressure               vibLfoToPitch          none             "
            "      linear\n"
            "default      50  cc1                    vibLfoToPitch          none             "
            "      linear\n"
            "default     960  cc7 -concave           initialAttenuation     none             "
            "      linear\n"
            "default     500  cc10 bipolar           pan                    none             "
            "      linear\n"
            "default     960  cc11 -concave          initialAttenuation     none             "
            "      linear\n"
            "default     200  cc91                   reverbEffectsSend      none             "
            "      linear\n"
            "default     200  cc93                   chorusEffectsSend      none             "
            "      linear\n"
            "default   12700  pitchwheel bipolar     fineTune               wheelrange       "
            "      linear\n"
            // The split's own copy of entry 0 overrides it.
            "shared      960  velocity -concave      initialAttenuation     none             "
            "      linear\n");
}

// The two refusals differ in exit code. Naming the global split as the zone to view is a wrong
// request and gives 2, while naming a split the instrument does not have is a failed lookup and
// gives 1.
TEST_F(CliTest, ModsOfTheGlobalZoneOrAMissingZoneIsRefused) {
  const ProcessResult r = runTarvo({"mods", bank_, "instrument", "Piano", "--zone", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("global split"), std::string::npos) << r.err;
  // Piano has two splits, so 3 is the first number past the end.
  const ProcessResult missing = runTarvo({"mods", bank_, "instrument", "Piano", "--zone", "3"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("has no split 3"), std::string::npos) << missing.err;
}

// Here --global takes the place of --zone. The modulator is written to the global split but read
// back through the ordinary view of the instrument, which lists it with the kind global beside the
// defaults and the split's own entries.
TEST_F(CliTest, SetModOnTheGlobalZone) {
  const ProcessResult set = runTarvo({"set-mod", bank_, "instrument", "Piano", "--global",
                                      "--source", "cc74", "--dest", "initialFilterFc", "--amount",
                                      "-1200"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  const ProcessResult view = runTarvo({"mods", bank_, "instrument", "Piano", "--json"});
  // jsonQuery evaluates a Python expression in which d is the parsed output, and a list comes back
  // as JSON text. The filter on kind keeps the default rows out, so the expected value holds just
  // the one new entry.
  EXPECT_EQ(jsonQuery(view.out, "[[m['kind'], m['source']['text'], m['amount']] for m in "
                                "d['modulators'] if m['kind'] == 'global']"),
            "[[\"global\", \"cc74\", -1200]]");
  // The instrument Strings has two splits with samples and no global split, so there is nothing
  // for --global to address. The command fails with 1 and is not expected to create the split.
  const ProcessResult none = runTarvo({"set-mod", bank_, "instrument", "Strings", "--global",
                                       "--dest", "pan", "--amount", "1"});
  EXPECT_EQ(none.exitCode, 1);
}

// A modulator set on the first layer of preset 0:0 with its fields in words, and read back by
// mods --json as numbers and as the words it prints.
struct WordsCase {
  const char *name;
  const char *option;  // --source, --dest, --amount-source or --transform
  const char *given;
  // One of source, destination, amountSource or transform. Each of these is an object with a value
  // and a text, which the test compares with the two members below.
  const char *field;   // the JSON field of the entry
  unsigned value;
  const char *text;
  friend void PrintTo(const WordsCase &c, std::ostream *os) { *os << c.name; }
};

class ModWords : public CliTest, public testing::WithParamInterface<WordsCase> {};

// Each case makes a round trip: set the field from the given words, read the number and the
// canonical words, then delete by the canonical words. The last step proves that the parser
// accepts what the printer writes and arrives at the same modulator. Layer 1 of preset 0:0 must
// start without modulators, because the test reads entry 0 and later expects an empty list.
TEST_P(ModWords, SetInWordsReadsBack) {
  const WordsCase &c = GetParam();
  std::vector<std::string> args = {"set-mod", bank_, "preset", "0:0", "--zone", "1",
                                   "--amount", "7"};
  // A modulator needs a destination, so the cases that vary another field get initialFilterQ. The
  // --dest cases bring their own, which keeps the option from appearing twice. The deletion below
  // has to make the same choice or it would look for another modulator.
  if (std::string(c.option) != "--dest") {
    args.insert(args.end(), {"--dest", "initialFilterQ"});
  }
  // When the case varies something other than the source, no --source is passed at all, and the
  // command still succeeds.
  args.insert(args.end(), {c.option, c.given});
  const ProcessResult set = runTarvo(args);
  ASSERT_EQ(set.exitCode, 0) << set.err;
  const ProcessResult view = runTarvo({"mods", bank_, "preset", "0:0", "--json"});
  ASSERT_EQ(view.exitCode, 0) << view.err;
  // For the field source this builds d['modulators'][0]['source'], to which the query adds
  // ['value'] and ['text'].
  const std::string entry = std::string("d['modulators'][0]['") + c.field + "']";
  EXPECT_EQ(jsonQuery(view.out, "[" + entry + "['value'], " + entry + "['text']]"),
            "[" + std::to_string(c.value) + ", \"" + c.text + "\"]");
  // A modulator held by the layer itself has the kind shared. The amount 7 is the same in every
  // case and shows that the varied field did not disturb it.
  EXPECT_EQ(jsonQuery(view.out, "[d['modulators'][0]['kind'], d['modulators'][0]['amount']]"),
            "[\"shared\", 7]");
  // The printed words name the same modulator: removing it by them leaves no modulator.
  std::vector<std::string> del = {"del-mod", bank_, "preset", "0:0", "--zone", "1"};
  if (std::string(c.option) != "--dest") {
    del.insert(del.end(), {"--dest", "initialFilterQ"});
  }
  // The deletion uses the printed text, not the words given at first: the RawDecimal case sets the
  // source as 1282 and removes it as "velocity -concave". No amount is passed, since a modulator
  // is found by its other fields.
  del.insert(del.end(), {c.option, c.text});
  const ProcessResult removed = runTarvo(del);
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(jsonQuery(runTarvo({"mods", bank_, "preset", "0:0", "--json"}).out,
                      "len(d['modulators'])"),
            "0");
}

// The source numbers can be worked out from the words: the controller index is in the low seven
// bits, 0x80 marks a MIDI controller, 0x100 the negative direction, 0x200 bipolar, and the curve
// starts at 0x400. So "cc10 negative bipolar convex" is 0x0A + 0x80 + 0x100 + 0x200 + 0x800 =
// 0x0B8A, and "velocity -concave" is 0x02 + 0x100 + 0x400 = 0x0502. Case and repeated spaces do
// not matter on input. Values without a name keep a numeric form, such as type7, gen70 or
// transform 5, so that they too can be typed back.
INSTANTIATE_TEST_SUITE_P(
    Fields, ModWords,
    testing::Values(
        WordsCase{"Controller", "--source", "cc1", "source", 0x0081, "cc1"},
        WordsCase{"NegativeConcave", "--source", "velocity -concave", "source", 0x0502,
                  "velocity -concave"},
        WordsCase{"Bipolar", "--source", "Pitchwheel  Bipolar", "source", 0x020E,
                  "pitchwheel bipolar"},
        WordsCase{"WordsForDirection", "--source", "cc10 negative bipolar convex", "source",
                  0x0B8A, "cc10 bipolar -convex"},
        WordsCase{"RawHex", "--source", "0x0D02", "source", 0x0D02, "velocity -switch"},
        WordsCase{"RawDecimal", "--source", "1282", "source", 0x0502, "velocity -concave"},
        WordsCase{"UndefinedGeneralController", "--source", "gc5 type7", "source", 0x1C05,
                  "gc5 type7"},
        WordsCase{"NoControllerWithBits", "--source", "none -linear", "source", 0x0100,
                  "none -linear"},
        WordsCase{"DestinationName", "--dest", "initialfilterfc", "destination", 8,
                  "initialFilterFc"},
        WordsCase{"DestinationNumber", "--dest", "52", "destination", 52, "fineTune"},
        WordsCase{"DestinationBeyondTheTable", "--dest", "gen70", "destination", 70, "gen70"},
        WordsCase{"DestinationLink", "--dest", "mod3", "destination", 0x8003, "mod3"},
        WordsCase{"AmountSource", "--amount-source", "wheelrange", "amountSource", 0x0010,
                  "wheelrange"},
        WordsCase{"TransformAbs", "--transform", "abs", "transform", 2, "abs"},
        WordsCase{"TransformNumber", "--transform", "5", "transform", 5, "5"}),
    [](const auto &info) { return std::string(info.param.name); });

// With several zones the given amount is the new mean, and each zone moves by the same step.
// Layers 2 and 3 start at 100 and 300, whose mean is 200; asking for 500 moves both by 300, to 400
// and 600, and their distance of 200 stays.
TEST_F(CliTest, SetModOnSeveralZonesKeepsTheirDistances) {
  // Each layer must get its modulator in a call of its own first, because a call on several zones
  // changes existing modulators and does not add missing ones.
  for (const auto &[zone, amount] : {std::pair{"2", "100"}, std::pair{"3", "300"}}) {
    const ProcessResult r = runTarvo({"set-mod", bank_, "preset", "8:48", "--zone", zone,
                                      "--source", "cc1", "--dest", "vibLfoToPitch", "--amount",
                                      amount});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The destination is now given as 6 where the loop said vibLfoToPitch. Both spellings have to
  // resolve to the same modulator for this call to find it.
  const ProcessResult both = runTarvo({"set-mod", bank_, "preset", "8:48", "--zone", "2",
                                       "--zone", "3", "--source", "cc1", "--dest", "6",
                                       "--amount", "500"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // Reads the kind and amount for any selection of layers. With one layer the amount is the stored
  // one; with both it is the mean, (400 + 600) / 2 = 500.
  const auto amountOf = [&](std::vector<std::string> zones) {
    std::vector<std::string> args = {"mods", bank_, "preset", "8:48", "--json"};
    for (const std::string &z : zones) args.insert(args.end(), {"--zone", z});
    return jsonQuery(runTarvo(args).out,
                     "[[m['kind'], m['amount']] for m in d['modulators']]");
  };
  EXPECT_EQ(amountOf({"2"}), "[[\"shared\", 400]]");
  EXPECT_EQ(amountOf({"3"}), "[[\"shared\", 600]]");
  EXPECT_EQ(amountOf({"2", "3"}), "[[\"shared\", 500]]");

  // A zone lacking the modulator: refused, nothing written.
  const auto before = readFile(bank_);
  // The same zone named twice is a mistake in the command line itself, so it gives 2, unlike the
  // missing modulator below, which can only be found by looking into the bank and gives 1.
  const ProcessResult refused = runTarvo({"set-mod", bank_, "preset", "0:0", "--zone", "1",
                                          "--zone", "1", "--source", "cc1", "--dest", "6",
                                          "--amount", "5"});
  EXPECT_EQ(refused.exitCode, 2);
  // Neither layer holds a cc2 modulator. A single --zone would have created it, but with two zones
  // there is no amount to shift, so the command refuses.
  const ProcessResult lacking = runTarvo({"set-mod", bank_, "preset", "8:48", "--zone", "2",
                                          "--zone", "3", "--source", "cc2", "--dest", "6",
                                          "--amount", "5"});
  EXPECT_EQ(lacking.exitCode, 1);
  EXPECT_NE(lacking.err.find("every zone must hold it"), std::string::npos) << lacking.err;
  // One comparison of the bytes covers both refusals above.
  EXPECT_EQ(readFile(bank_), before);
}

// A sample offset is stored as two modulators, a coarse one in steps of 32768 points and a fine
// one in single points. The amount -70000 becomes -2 and -4464, since -2 * 32768 - 4464 = -70000.
// The test checks the joined view and the two stored parts.
TEST_F(CliTest, SampleOffsetsAreSetAndShownAsOneAmount) {
  // The option --offset stands in for --dest and picks both destinations at once. That is why an
  // amount beyond sixteen bits is accepted here, while a plain --amount of 32768 is refused in the
  // table further down.
  const ProcessResult set = runTarvo({"set-mod", bank_, "instrument", "Strings", "--zone", "1",
                                      "--offset", "loopstart", "--source", "velocity",
                                      "--amount", "-70000"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // With --pairs the two halves are joined again and reported as one offset in points.
  const ProcessResult pairs =
      runTarvo({"mods", bank_, "instrument", "Strings", "--zone", "1", "--pairs", "--json"});
  ASSERT_EQ(pairs.exitCode, 0) << pairs.err;
  EXPECT_EQ(jsonQuery(pairs.out, "[[p['offset'], p['amount'], p['source']['text']] "
                                 "for p in d['pairs']]"),
            "[[\"loopstart\", -70000, \"velocity\"]]");
  // Without --pairs the halves appear as separate modulators. The query sorts them, so the test
  // does not depend on which half was written first, and it filters out the default entries.
  const ProcessResult plain =
      runTarvo({"mods", bank_, "instrument", "Strings", "--zone", "1", "--json"});
  EXPECT_EQ(jsonQuery(plain.out, "sorted([m['destination']['text'], m['amount']] for m in "
                                 "d['modulators'] if m['kind'] == 'shared')"),
            "[[\"startloopAddrsCoarseOffset\", -2], [\"startloopAddrsOffset\", -4464]]");
  const ProcessResult text =
      runTarvo({"mods", bank_, "instrument", "Strings", "--zone", "1", "--pairs"});
  EXPECT_NE(text.out.find("loopstart"), std::string::npos) << text.out;
}

// The steps build on each other: the refused deletion and the dry run must both leave the
// modulator in place, or the real deletion at the end would have nothing to remove.
TEST_F(CliTest, DelModNeedsTheModulatorInEveryZone) {
  ASSERT_EQ(runTarvo({"set-mod", bank_, "instrument", "Strings", "--zone", "1", "--source",
                      "cc2", "--dest", "pan", "--amount", "10"})
                .exitCode,
            0);
  const auto before = readFile(bank_);
  // Split 1 holds the modulator and split 2 does not. The deletion must not stop halfway with
  // split 1 already changed, so the file is compared as well as the message that names split 2.
  const ProcessResult refused = runTarvo({"del-mod", bank_, "instrument", "Strings", "--zone",
                                          "1", "--zone", "2", "--source", "cc2", "--dest",
                                          "pan"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("split 2"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(bank_), before);
  // A dry run reports success because the deletion would work, but the file stays as it was.
  const ProcessResult dry = runTarvo({"del-mod", bank_, "instrument", "Strings", "--zone", "1",
                                      "--source", "cc2", "--dest", "pan", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(readFile(bank_), before);
  const ProcessResult done = runTarvo({"del-mod", bank_, "instrument", "Strings", "--zone", "1",
                                       "--source", "cc2", "--dest", "pan"});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  // The defaults are still listed for the split, so only the entries of kind shared are expected
  // to be gone.
  EXPECT_EQ(jsonQuery(runTarvo({"mods", bank_, "instrument", "Strings", "--zone", "1",
                                "--json"})
                          .out,
                      "[m for m in d['modulators'] if m['kind'] == 'shared']"),
            "[]");
}

// The first element of args is the subcommand, and the rest follows the bank path. The list must
// therefore not be empty.
struct RefusedCase {
  const char *name;
  std::vector<std::string> args;  // after the bank
  friend void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }
};

class ModRefused : public CliTest, public testing::WithParamInterface<RefusedCase> {};

// Exit code 2 alone would not be enough: the message must be a single line, and the bank must be
// byte for byte the same, so nothing may be written before the whole line has been accepted.
TEST_P(ModRefused, BadCommandLinesExitWithTwoAndLeaveTheBank) {
  const auto before = readFile(bank_);
  // The bank path goes in after the subcommand: {"mods", "sample", "Piano C4"} runs as mods BANK
  // sample "Piano C4".
  std::vector<std::string> args = {GetParam().args[0], bank_};
  args.insert(args.end(), GetParam().args.begin() + 1, GetParam().args.end());
  const ProcessResult r = runTarvo(args);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(lineCount(r.err), 1u) << r.err;
  EXPECT_EQ(readFile(bank_), before);
}

// Apart from the one mistake its name tells, a line is meant to be acceptable, so that the refusal
// has a single cause. Several values sit just past a limit: zone 0 where counting starts at 1,
// cc128 after cc127, and 32768 after the largest signed sixteen-bit amount. Offsets and pairs are
// refused for a preset because they belong to the samples of an instrument.
INSTANTIATE_TEST_SUITE_P(
    Lines, ModRefused,
    testing::Values(
        RefusedCase{"NoZone", {"set-mod", "instrument", "Piano", "--dest", "6", "--amount", "1"}},
        RefusedCase{"ZoneZero",
                    {"set-mod", "instrument", "Piano", "--zone", "0", "--dest", "6", "--amount",
                     "1"}},
        RefusedCase{"ZoneNotANumber", {"mods", "instrument", "Piano", "--zone", "x"}},
        RefusedCase{"UnknownSourceWord",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--source", "cc1 wobbly",
                     "--dest", "6", "--amount", "1"}},
        RefusedCase{"ControllerBeyond127",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--source", "cc128",
                     "--dest", "6", "--amount", "1"}},
        RefusedCase{"TwoCurves",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--source",
                     "cc1 concave convex", "--dest", "6", "--amount", "1"}},
        RefusedCase{"UnknownDestination",
                    {"del-mod", "instrument", "Piano", "--zone", "2", "--dest", "loudness"}},
        RefusedCase{"AmountBeyondSixteenBits",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--dest", "6", "--amount",
                     "32768"}},
        RefusedCase{"AmountNotANumber",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--dest", "6", "--amount",
                     "12a"}},
        RefusedCase{"OffsetOnAPreset",
                    {"set-mod", "preset", "0:0", "--zone", "1", "--offset", "end", "--amount",
                     "1"}},
        RefusedCase{"UnknownOffset",
                    {"set-mod", "instrument", "Piano", "--zone", "2", "--offset", "middle",
                     "--amount", "1"}},
        RefusedCase{"PairsOfAPreset", {"mods", "preset", "0:0", "--pairs"}},
        RefusedCase{"UnknownKind", {"mods", "sample", "Piano C4"}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Script lines are written like the commands but without the bank, and each one sees the result of
// the lines before it. Splits 1 and 2 get 30 and 10, a mean of 20; the third line asks for a mean
// of 0 and shifts both by -20, to 10 and -10; the last line removes the modulator from split 2.
TEST_F(CliTest, ModulatorEditsRunAsLinesOfAnEditScript) {
  const std::string script = dir_.file("edits.txt");
  writeFile(script, textBytes("set-mod instrument Strings --zone 1 --source cc1 --dest pan "
                              "--amount 30\n"
                              "set-mod instrument Strings --zone 2 --source cc1 --dest pan "
                              "--amount 10\n"
                              "set-mod instrument Strings --zone 1 --zone 2 --source cc1 "
                              "--dest pan --amount 0\n"
                              "del-mod instrument Strings --zone 2 --source cc1 --dest pan\n"));
  const ProcessResult r = runTarvo({"edit", bank_, "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Lists the amounts of the split's own modulators, so an empty list means that none is left.
  const auto shared = [&](const std::string &zone) {
    return jsonQuery(runTarvo({"mods", bank_, "instrument", "Strings", "--zone", zone, "--json"})
                         .out,
                     "[m['amount'] for m in d['modulators'] if m['kind'] == 'shared']");
  };
  EXPECT_EQ(shared("1"), "[10]");
  EXPECT_EQ(shared("2"), "[]");
  // A failing line writes nothing.
  const auto before = readFile(bank_);
  writeFile(script, textBytes("del-mod instrument Strings --zone 1 --source cc1 --dest pan\n"
                              "del-mod instrument Strings --zone 1 --source cc1 --dest pan\n"));
  const ProcessResult failed = runTarvo({"edit", bank_, "--script", script});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("line 2"), std::string::npos) << failed.err;
  EXPECT_EQ(readFile(bank_), before);
}

}  // namespace
