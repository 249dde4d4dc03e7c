// Why a file does not load, in words: malformed banks from the SF2 builder, each with the record
// and text the companion library reads from the loader's fault note, and what a loaded bank's
// file holds that its load let pass.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "sf2_builder.h"
#include "tarvo.h"
#include "tarvo/kit.h"
#include "test_support.h"

namespace tarvo::test {
namespace {

// A string from text the library handed out, which is freed.
std::string taken(char *text) {
  // The null check comes first because a std::string cannot be built from a null pointer; "(null)"
  // then shows up in the failed comparison. The text is copied before it is freed.
  std::string out = text == nullptr ? "(null)" : text;
  tkFree(text);
  return out;
}

// A bank with one preset on one instrument on one sample of 64 points.
Sf2Builder plainBank() {
  Sf2Builder b;
  const int s = b.sample("Sine", std::vector<std::int16_t>(64, 100));
  const int i = b.instrument("Inst").zone().sampleId(s);
  b.preset("Pre", 0, 3).zone().instrumentId(i);
  return b;
}

// The builder's chunk `id` with its bytes changed by `change`.
Bytes withChunk(Sf2Builder b, const char *id, const std::function<void(Bytes &)> &change) {
  // `b` is the function's own copy, so the caller's builder keeps its chunk. `change` may resize
  // the bytes as well as patch them, and the chunk's header follows: an ibag of 8 bytes with one
  // pushed on is reported as 9.
  Bytes data = b.chunkData(id);
  change(data);
  return b.replaceChunk(id, data).build();
}

struct ReasonCase {
  // Becomes the last part of the gtest name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char *name;
  // Called in the test body, so filling the table at startup builds no bank.
  std::function<Bytes()> file;
  SFErr code;          // of sfOpen, or else of sfLoadFile
  const char *record;  // what tkProbeLoadFault names
  const char *text;
  // gtest finds this by argument lookup and prints the case's name in place of the struct's raw
  // bytes.
  friend void PrintTo(const ReasonCase &c, std::ostream *os) { *os << c.name; }
};

class Reason : public ::testing::TestWithParam<ReasonCase> {
 protected:
  TempDir dir_;
};

TEST_P(Reason, LoaderNoteInWords) {
  const ReasonCase &c = GetParam();
  const std::string path = dir_.file("bad.sf2");
  writeFile(path, c.file());
  SFBankHandle bank = nullptr;
  SFErr err = sfOpen(path.c_str(), &bank);
  // The load runs only after a good open, so `err` keeps the first failure. A case does not say
  // which of the two calls is to fail.
  if (err == SF_OK) err = sfLoadFile(bank);
  EXPECT_EQ(err, c.code);
  char *record = nullptr, *text = nullptr;
  // Asked whichever call failed. The check is fatal because the lines below compare the texts it
  // fills in.
  ASSERT_EQ(tkProbeLoadFault(bank, &record, &text), TK_OK);
  EXPECT_EQ(taken(record), c.record);
  EXPECT_EQ(taken(text), c.text);
  // The error line's sentence: the record (unless it is the file) and the text.
  char *line = nullptr;
  ASSERT_EQ(tkProbeReason(bank, &line), TK_OK);
  // For "file" the text stands alone: "The file is empty". Otherwise the record leads the
  // sentence: "ibag chunk" and "holds 9 bytes..." give "Ibag chunk holds 9 bytes...".
  std::string expected =
      std::string(c.record) == "file" ? c.text : std::string(c.record) + " " + c.text;
  // toupper is undefined for a negative char, hence the step through unsigned char. Every case
  // needs a text that is not empty.
  expected[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[0])));
  EXPECT_EQ(taken(line), expected);
  if (bank != nullptr) {
    EXPECT_EQ(sfRelease(bank), SF_OK);
  }
}

const ReasonCase kReasons[] = {
    {"Empty", [] { return Bytes{}; }, SF_ERR_READ, "file", "the file is empty"},
    {"NotRiff", [] { return textBytes("just words, long enough to look at"); }, SF_ERR_FORMAT,
     "file", "not a RIFF file, so not a SoundFont bank"},
    {"OtherForm", [] { return plainBank().formType("WAVE").build(); }, SF_ERR_FORMAT, "file",
     "a RIFF file of another kind (form type 'WAVE'), not a SoundFont bank"},
    {"CutShort",
     [] {
       // The whole bank is 624 bytes. The first 200 stay, with a RIFF header that still counts the
       // full length.
       Bytes all = plainBank().build();
       all.resize(200);
       return all;
     },
     SF_ERR_READ, "file", "cut short: its RIFF header counts 624 bytes, the file holds 200"},
    {"SoundFont3", [] { return plainBank().version(3, 1).build(); }, SF_ERR_FORMAT, "file",
     "SoundFont 3 (compressed samples) is not supported; this tool reads SoundFont 2"},
    {"VersionOne", [] { return plainBank().version(1, 0).build(); }, SF_ERR_FORMAT, "file",
     "version 1.00, not SoundFont 2"},
    {"NoSampleData",
     [] {
       // A ROM sample keeps its points outside the file, so the bank can be built without sample
       // data. Leaving "sdta" out of the list order is what drops that list.
       Sf2Builder b;
       const int s = b.romSample("Rom", 0, 100);
       b.preset("P", 0, 0).zone().instrumentId(b.instrument("I").zone().sampleId(s));
       return b.listOrder({"INFO", "pdta"}).build();
     },
     SF_ERR_FORMAT, "file", "no sdta list (the sample data)"},
    {"SampleOverlaps",
     [] {
       // The first two positions are start and end. "Sine" takes points 0 to 64, so a start of 30
       // falls inside it.
       Sf2Builder b = plainBank();
       b.sample("Second", std::vector<std::int16_t>(10, 1)).positions(30, 40, 30, 40);
       return b.build();
     },
     SF_ERR_FORMAT, "sample \"Second\"",
     "starts at point 30, inside the sample before it (which ends at point 64)"},
    {"SamplePastData",
     [] {
       // The 166 points are 64 + 46 + 10 + 46, as the builder leaves 46 points after each sample.
       // The end of 5000 is also past their 332 bytes, which is the limit the loader itself
       // applies; a smaller excess loads and turns up as a finding instead.
       Sf2Builder b = plainBank();
       b.sample("Far", std::vector<std::int16_t>(10, 1)).positions(200, 5000, 210, 300);
       return b.build();
     },
     SF_ERR_FORMAT, "sample \"Far\"", "ends at point 5000, past the sample data (166 points)"},
    {"SplitOnMissingSample",
     [] {
       // The first zone sets a generator and names no sample, yet it counts as split 1, so the bad
       // zone is split 2. Sample numbers start at 0, so a bank of one sample has number 0 alone.
       Sf2Builder b = plainBank();
       b.instrument("Lead").zone().gen(8, 100).zone().sampleId(4);
       return b.build();
     },
     SF_ERR_FORMAT, "instrument \"Lead\" split 2",
     "plays sample 4, which does not exist (the bank has 1)"},
    {"LayerOnMissingInstrument",
     [] {
       // The preset's two numbers are bank and program, printed as 001:007. The bad layer belongs
       // to the second preset, so the note must name "Ghost" and not "Pre".
       Sf2Builder b = plainBank();
       b.preset("Ghost", 1, 7).zone().instrumentId(9);
       return b.build();
     },
     SF_ERR_FORMAT, "preset 001:007 \"Ghost\" layer 1",
     "plays instrument 9, which does not exist (the bank has 1)"},
    {"GeneratorIndicesGoDown",
     [] {
       // A bag record is 4 bytes, a generator index and then a modulator index. Byte 0 is record
       // 0's generator index and byte 4 that of the terminal record, so the indices read 1, then
       // 0. Layer 1 is blamed because its generators run from the first index to the second. The
       // ibag cases below patch the same layout: byte 2 is a modulator index, byte 4 the terminal
       // generator index.
       return withChunk(plainBank(), "pbag", [](Bytes &pbag) {
         patchU16(pbag, 0, 1);
         patchU16(pbag, 4, 0);
       });
     },
     SF_ERR_FORMAT, "preset 000:003 \"Pre\" layer 1",
     "pbag generator indices not monotonic at record 1 (0 after 1)"},
    {"ModulatorIndicesGoDown",
     [] { return withChunk(plainBank(), "ibag", [](Bytes &ibag) { patchU16(ibag, 2, 2); }); },
     SF_ERR_FORMAT, "instrument \"Inst\" split 1",
     "ibag modulator indices not monotonic at record 1 (0 after 2)"},
    {"GeneratorsRunOut",
     [] { return withChunk(plainBank(), "ibag", [](Bytes &ibag) { patchU16(ibag, 4, 9); }); },
     SF_ERR_FORMAT, "instrument \"Inst\" split 1",
     "its generators run past the igen chunk (to record 9 of 2)"},
    {"BagIndexGoesDown",
     [] {
       // An instrument record is 22 bytes with its bag index at byte 20. "Inst" gets 1 and the
       // terminal record 0, so the zones would end before they start.
       return withChunk(plainBank(), "inst", [](Bytes &inst) {
         patchU16(inst, 20, 1);
         patchU16(inst, 22 + 20, 0);
       });
     },
     SF_ERR_FORMAT, "instrument \"Inst\"", "inst bag indices go down at record 1 (0 after 1)"},
    {"NoTerminalPreset",
     [] { return withChunk(plainBank(), "phdr", [](Bytes &phdr) { phdr.resize(38); }); },
     SF_ERR_FORMAT, "preset 000:003 \"Pre\"",
     "is the last record of the phdr chunk: the terminal record that bounds its zones is "
     "missing"},
    {"MissingBag",
     [] { return withChunk(plainBank(), "phdr", [](Bytes &phdr) { patchU16(phdr, 38 + 24, 3); }); },
     SF_ERR_FORMAT, "preset 000:003 \"Pre\" layer 2", "needs bag record 2; the pbag chunk holds 2"},
    // A record chunk that is not a whole number of records is named as the cause, not what
    // its missing records make fail later.
    {"BagChunkNotWhole",
     [] { return withChunk(plainBank(), "ibag", [](Bytes &ibag) { ibag.push_back(0); }); },
     SF_ERR_FORMAT, "ibag chunk",
     "holds 9 bytes, not a whole number of 4-byte records; it was skipped, and the bank needs "
     "its records"},
    {"SampleChunkNotWhole",
     [] { return withChunk(plainBank(), "shdr", [](Bytes &shdr) { shdr.push_back(0); }); },
     SF_ERR_FORMAT, "shdr chunk",
     "holds 93 bytes, not a whole number of 46-byte records; it was skipped, and the bank needs "
     "its records"},
    {"ChunkLargerThanItsList",
     [] {
       // The size field is patched in the finished file, 4 bytes into the chunk's header. The
       // claimed 4000 bytes and the 8 of the header make 4008. From byte 406 to the end of the
       // 624-byte file there are 218.
       Sf2Builder b = plainBank();
       Bytes bytes = b.build();
       patchU32(bytes, b.offsetOf("pgen") + 4, 4000);
       return bytes;
     },
     SF_ERR_FORMAT, "pgen chunk",
     "at byte 406 takes 4008 bytes with its header, more than the 218 left in the chunk around "
     "it"},
};

INSTANTIATE_TEST_SUITE_P(Banks, Reason, ::testing::ValuesIn(kReasons),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProbeDescribe, NoFaultAndPlainFailuresHaveNoWords) {
  // A fault of all zeros stands for no fault. The pointers start out as 1, not null, so the null
  // checks below show that the call itself wrote them.
  TarvoLoadFault fault{};
  char *record = reinterpret_cast<char *>(1), *text = reinterpret_cast<char *>(1);
  EXPECT_EQ(tkProbeDescribe(&fault, &record, &text), TK_OK);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(text, nullptr);
  // A failed read has a code and a rule but nothing to add in words: the call still returns TK_OK,
  // and the null record tells the caller so.
  fault.code = SF_ERR_READ;
  fault.rule = TARVO_FAULT_READ;
  EXPECT_EQ(tkProbeDescribe(&fault, &record, &text), TK_OK);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(tkProbeDescribe(nullptr, &record, &text), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkProbeReason(nullptr, nullptr), TK_ERR_ARGUMENT);
  EXPECT_EQ(tkProbeBankFinding(nullptr, 0, &record, &text), TK_ERR_ARGUMENT);
}

// Names come as stored (the host makes control bytes visible where it prints them), cut at 20
// bytes when no zero ends them.
TEST(ProbeDescribe, NamesAsStored) {
  TarvoLoadFault fault{};
  fault.code = SF_ERR_FORMAT;
  fault.rule = TARVO_FAULT_SAMPLE_PAST_DATA;
  // Exactly 20 bytes with no zero among them: 4 from the first literal and 16 from the second. The
  // literal is split because the hex escape would otherwise take the digits after it as its own.
  std::memcpy(fault.name,
              "a\\b\x01"
              "0123456789abcdef",
              20);
  // The end is counted in points and the limit in bytes. At 2 bytes a point, 8 bytes hold 4
  // points, the number the text gives.
  fault.found = 10;
  fault.limit = 8;
  char *record = nullptr, *text = nullptr;
  ASSERT_EQ(tkProbeDescribe(&fault, &record, &text), TK_OK);
  EXPECT_EQ(taken(record),
            "sample \"a\\b\x01"
            "0123456789abcdef\"");
  EXPECT_EQ(taken(text), "ends at point 10, past the sample data (4 points)");
}

// What a bank that loads holds that its load let pass.
struct FindingCase {
  const char *name;
  std::function<Bytes()> file;
  // In the order the probe hands them out; an empty list means the bank has nothing to report.
  std::vector<std::string> findings;  // "record: text"
  friend void PrintTo(const FindingCase &c, std::ostream *os) { *os << c.name; }
};

class Findings : public ::testing::TestWithParam<FindingCase> {
 protected:
  TempDir dir_;
};

TEST_P(Findings, OfALoadedBank) {
  const std::string path = dir_.file("bank.sf2");
  writeFile(path, GetParam().file());
  SFBankHandle bank = nullptr;
  // Unlike the cases above, both calls must succeed here, since findings are about a bank that did
  // load.
  ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  std::vector<std::string> found;
  // The index counts up until the probe returns a null record with TK_OK, which marks the end of
  // the list. The break comes before taken(), so "(null)" is not added as a finding.
  for (std::uint32_t i = 0;; ++i) {
    char *record = nullptr, *text = nullptr;
    ASSERT_EQ(tkProbeBankFinding(bank, i, &record, &text), TK_OK);
    if (record == nullptr) break;
    found.push_back(taken(record) + ": " + taken(text));
  }
  EXPECT_EQ(found, GetParam().findings);
  EXPECT_EQ(sfRelease(bank), SF_OK);
}

const FindingCase kFindings[] = {
    {"Clean", [] { return plainBank().build(); }, {}},
    {"SkippedModulatorChunk",
     [] { return withChunk(plainBank(), "imod", [](Bytes &imod) { imod.push_back(0); }); },
     {"imod chunk: holds 11 bytes, not a whole number of 10-byte records; it was skipped"}},
    // The loader holds a sample's end against the data's size in bytes (312 here): an end past
    // its 156 points loads, but plays what is not the sample's.
    {"SamplePastTheDataInPoints",
     [] {
       // The 156 points are 64 + 46 + 0 + 46. The end of 200 lies between 156 points and 312
       // bytes, so the loader accepts it and the probe reports it. The start of 65 clears the end
       // of "Sine" at 64, so the overlap rule stays out of the way.
       Sf2Builder b = plainBank();
       b.sample("Half", std::vector<std::int16_t>(0)).positions(65, 200, 70, 100);
       return b.build();
     },
     {"sample \"Half\": ends at point 200, past the sample data (156 points)"}},
    {"CompressedSample",
     [] {
       // Type 0x11 is a mono sample (1) with the compression bit (0x10). The bank's version is
       // left alone, so the load is not refused as it is for version 3.1.
       Sf2Builder b = plainBank();
       b.sample("Ogg", std::vector<std::int16_t>(4, 1)).type(0x11);
       return b.build();
     },
     {"sample \"Ogg\": compressed (SoundFont 3), which is not supported"}},
};

INSTANTIATE_TEST_SUITE_P(Banks, Findings, ::testing::ValuesIn(kFindings),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
