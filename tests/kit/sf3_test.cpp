// SoundFont 3 to 2 and back through tkSf2ToSf3 and tkSf3ToSf2: the layout of what is written,
// what survives both ways, and bad banks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "sf2_builder.h"
#include "tarvo.h"
#include "tarvo/kit.h"
#include "test_support.h"

namespace tarvo::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds each point to the nearest integer. The cast does not clamp, so the amplitude must stay
// within 32767; the banks here use 12000 and 8000.
std::vector<std::int16_t> sine(std::size_t frames, double hz, double rate, double amplitude) {
  std::vector<std::int16_t> points(frames);
  for (std::size_t i = 0; i < frames; ++i)
    points[i] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / rate)));
  return points;
}

// A bank of a looped mono sample and a stereo pair, played by one preset.
Sf2Builder sineBank() {
  Sf2Builder b;
  b.version(2, 1).name("Sines");
  // The tests rely on the order in which samples are added: "Sine A4" is header 0, "Pad L" 1 and
  // "Pad R" 2, and the bad cases patch them by those numbers. This one is 22050 points, half a
  // second at its rate.
  const int mono = b.sample("Sine A4", sine(22050, 440, 44100, 12000))
                       .rate(44100)
                       .loop(1000, 20000)
                       .pitch(69, -3);
  const int left = b.sample("Pad L", sine(11025, 220, 22050, 8000)).rate(22050).pitch(57);
  const int right = b.sample("Pad R", sine(11025, 330, 22050, 8000)).rate(22050).pitch(57);
  // Ties the two pads together through the link and type fields of their headers, which the
  // conversion must carry over.
  b.stereoPair(left, right);
  const int instr = b.instrument("Sines")
                        .zone()
                        .keyRange(0, 63)
                        .gen(54, 1)
                        .sampleId(mono)
                        .zone()
                        .sampleId(left)
                        .zone()
                        .sampleId(right);
  b.preset("Sines", 0, 0).zone().instrumentId(instr);
  return b;
}

struct Chunk {
  // Both zero means not found. A chunk that is found has an offset of at least 8, past its own
  // header, even when its body is empty.
  std::size_t offset = 0, size = 0;  // of the body
};

// The first chunk `id` of a RIFF file, looked for in the lists too (test banks pad every chunk).
Chunk findChunk(const Bytes &file, const std::string &id) {
  // A std::function, so that the lambda can call itself by name for nested lists.
  std::function<Chunk(std::size_t, std::size_t)> walk = [&](std::size_t at,
                                                            std::size_t end) -> Chunk {
    // Needs a whole 8-byte header before `end`, so a stray tail shorter than that ends the walk.
    while (at + 8 <= end) {
      const std::string cid(reinterpret_cast<const char *>(&file[at]), 4);
      // Sizes are little-endian. The top byte is widened before the shift, since a value of 0x80
      // or more shifted by 24 would not fit in an int.
      std::size_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) |
                         (std::size_t{file[at + 7]} << 24);
      if (cid == id) return {at + 8, size};
      if (cid == "LIST" || cid == "RIFF") {
        // A list's body opens with a 4-byte form type, so its chunks start 12 bytes in, and it
        // ends `size` bytes after the 8-byte header.
        Chunk c = walk(at + 12, at + 8 + size);
        // Testing the offset as well lets an empty chunk count as found; by size alone the walk
        // would go on past it.
        if (c.size || c.offset) return c;
      }
      // Bodies of odd length are followed by a pad byte that the size leaves out: a chunk of 9
      // bytes takes 8 + 9 + 1 = 18.
      at += 8 + size + (size & 1);
    }
    return {};
  };
  return walk(0, file.size());
}

std::uint32_t u32(const Bytes &b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void putU32(Bytes &b, std::size_t at, std::uint32_t v) {
  // Low byte first, the order u32 reads: 22051 (0x5623) is stored as 23 56 00 00. The buffer keeps
  // its length.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct Shdr {
  std::string name;
  // As stored, so the unit depends on the bank. In version 2 all four positions are points from
  // the start of smpl. In version 3 start and end are bytes into smpl, and the loop is in points
  // from the sample's own start.
  std::uint32_t start, end, loopStart, loopEnd, rate;
  std::uint16_t link, type;
};

std::vector<Shdr> sampleHeaders(const Bytes &file) {
  const Chunk c = findChunk(file, "shdr");
  std::vector<Shdr> out;
  // The terminal record is included, so a bank of three samples gives four headers. A file with no
  // shdr chunk gives none.
  for (std::size_t at = c.offset; at + 46 <= c.offset + c.size; at += 46) {
    Shdr h;
    // A name may fill its 20 bytes with no zero after it, so the length is bounded.
    h.name.assign(reinterpret_cast<const char *>(&file[at]),
                  strnlen(reinterpret_cast<const char *>(&file[at]), 20));
    h.start = u32(file, at + 20);
    h.end = u32(file, at + 24);
    h.loopStart = u32(file, at + 28);
    h.loopEnd = u32(file, at + 32);
    h.rate = u32(file, at + 36);
    h.link = static_cast<std::uint16_t>(file[at + 42] | (file[at + 43] << 8));
    h.type = static_cast<std::uint16_t>(file[at + 44] | (file[at + 45] << 8));
    out.push_back(h);
  }
  return out;
}

struct Result {
  TKErr code;
  std::string message;
};

Result toSf3(const std::string &in, const std::string &out) {
  char *message = nullptr;
  TKErr code = tkSf2ToSf3(in.c_str(), out.c_str(), nullptr, &message);
  // A null message becomes an empty string, so tests can search it either way. It is copied before
  // the free.
  Result r{code, message ? message : ""};
  tkFree(message);
  return r;
}

Result toSf2(const std::string &in, const std::string &out) {
  char *message = nullptr;
  TKErr code = tkSf3ToSf2(in.c_str(), out.c_str(), nullptr, &message);
  Result r{code, message ? message : ""};
  tkFree(message);
  return r;
}

class Sf3Test : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers below call it, and members are built in the order
  // they are declared. Being destroyed last, it also outlives the TMP setting that names it.
  TempDir dir;
  ScopedEnv tmp{"TMP", dir.path().c_str()};
  std::string source = dir.file("source.sf2"), sf3 = dir.file("bank.sf3"),
              back = dir.file("back.sf2");

  void SetUp() override {
    sineBank().write(source);
    // Each test starts from a fresh pair of source and converted bank. A fatal failure here keeps
    // the test body from running.
    ASSERT_EQ(toSf3(source, sf3).code, TK_OK);
  }
};

TEST_F(Sf3Test, WritesOneOggVorbisStreamPerSampleWithRelativeLoops) {
  const Bytes file = readFile(sf3);
  std::uint16_t major = 0, minor = 0;
  ASSERT_EQ(tkSoundFontVersion(sf3.c_str(), &major, &minor, nullptr), TK_OK);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 1);
  const Chunk smpl = findChunk(file, "smpl");
  const std::vector<Shdr> before = sampleHeaders(readFile(source)), after = sampleHeaders(file);
  ASSERT_EQ(after.size(), 4u);
  // The end of the stream before. It starts at 0 and must equal each start in turn, which rules
  // out both gaps and overlaps.
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(after[i].name);
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].type, before[i].type | TK_SAMPLE_OGG_VORBIS);
    EXPECT_EQ(after[i].link, before[i].link);
    EXPECT_EQ(after[i].rate, before[i].rate);
    // Streams lie one after the other in smpl, each a whole Ogg stream.
    EXPECT_EQ(after[i].start, next);
    // Fatal, so that the comparison below does not read past the chunk.
    ASSERT_LE(after[i].end, smpl.size);
    EXPECT_EQ(std::memcmp(&file[smpl.offset + after[i].start], "OggS", 4), 0);
    next = after[i].end;
    // Source loops count from the start of smpl, so the sample's start is taken off; the converted
    // ones are compared as they stand.
    EXPECT_EQ(after[i].loopStart, before[i].loopStart - before[i].start);
    EXPECT_EQ(after[i].loopEnd, before[i].loopEnd - before[i].start);
  }
  EXPECT_EQ(after[3].name, "EOS");
  // Every record chunk but the sample headers is copied as it stands.
  const Bytes sourceFile = readFile(source);
  for (const char *id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "INAM"}) {
    const Chunk a = findChunk(sourceFile, id), b = findChunk(file, id);
    // The sizes must agree before the bytes are compared, as one length serves both buffers.
    ASSERT_EQ(a.size, b.size) << id;
    EXPECT_EQ(std::memcmp(&sourceFile[a.offset], &file[b.offset], a.size), 0) << id;
  }
}

TEST_F(Sf3Test, DecodesBackToTheSamePointsLengthsAndLoops) {
  ASSERT_EQ(toSf2(sf3, back).code, TK_OK);
  const std::vector<Shdr> before = sampleHeaders(readFile(source)),
                          after = sampleHeaders(readFile(back));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(after[i].name);
    // Both banks are version 2 again, with positions in points from the start of smpl. Taking off
    // each sample's own start compares lengths and loops without requiring the samples to lie at
    // the same place.
    EXPECT_EQ(after[i].end - after[i].start, before[i].end - before[i].start);
    EXPECT_EQ(after[i].loopStart - after[i].start, before[i].loopStart - before[i].start);
    EXPECT_EQ(after[i].loopEnd - after[i].start, before[i].loopEnd - before[i].start);
    EXPECT_EQ(after[i].type, before[i].type);
  }
  // The engine loads the result, and its points are the sines within the codec's error.
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(back.c_str(), &bank), SF_OK);
  ASSERT_EQ(sfLoadFile(bank), SF_OK);
  std::uint16_t count = 0;
  ASSERT_EQ(sfSmplCount(bank, &count), SF_OK);
  // The engine leaves out the terminal record that sampleHeaders counts.
  EXPECT_EQ(count, 3);
  ASSERT_EQ(sfRelease(bank), SF_OK);
  const Bytes file = readFile(back), original = readFile(source);
  const Chunk a = findChunk(original, "smpl"), b = findChunk(file, "smpl");
  double error = 0, signal = 0;
  for (std::uint32_t p = 0; p < before[0].end - before[0].start; ++p) {
    // A point is 2 bytes, low byte first. The cast back to 16 bits restores the sign: bytes FF FF
    // make 65535, which becomes -1.
    auto orig =
        static_cast<std::int16_t>(original[a.offset + 2 * (before[0].start + p)] |
                                  (original[a.offset + 2 * (before[0].start + p) + 1] << 8));
    auto got = static_cast<std::int16_t>(file[b.offset + 2 * (after[0].start + p)] |
                                         (file[b.offset + 2 * (after[0].start + p) + 1] << 8));
    // Multiplied as doubles because two points can differ by up to 65535, whose square does not
    // fit in an int.
    error += (orig - got) * double(orig - got);
    signal += orig * double(orig);
  }
  // 25 dB is a power ratio of about 316. For a sine of amplitude 12000, about 8485 RMS, the error
  // must stay below roughly 477 RMS.
  EXPECT_GT(10 * std::log10(signal / error), 25.0) << "signal to codec noise in dB";
}

TEST_F(Sf3Test, NamesTerminalRecordsThatHaveNone) {
  Bytes file = readFile(sf3);
  for (auto [id, size] : {std::pair{"phdr", 38}, std::pair{"inst", 22}, std::pair{"shdr", 46}}) {
    const Chunk c = findChunk(file, id);
    // Clears just the 20-byte name of the last record, found by stepping back one record size from
    // the chunk's end. Its indices stay, so the bank is still readable.
    std::memset(&file[c.offset + c.size - size], 0, 20);
  }
  writeFile(sf3, file);
  ASSERT_EQ(toSf2(sf3, back).code, TK_OK);
  const Bytes out = readFile(back);
  for (auto [id, size, name] : {std::tuple{"phdr", 38, "EOP"}, std::tuple{"inst", 22, "EOI"},
                                std::tuple{"shdr", 46, "EOS"}}) {
    const Chunk c = findChunk(out, id);
    // Compares up to the first zero, so the name must also end right after its three letters.
    EXPECT_STREQ(reinterpret_cast<const char *>(&out[c.offset + c.size - size]), name) << id;
  }
  SFBankHandle bank = nullptr;
  ASSERT_EQ(sfOpen(back.c_str(), &bank), SF_OK);
  EXPECT_EQ(sfLoadFile(bank), SF_OK);
  sfRelease(bank);
}

// Bad SoundFont 3 banks: each is refused with TK_ERR_FORMAT, a message naming the sample, and
// nothing left where the output was to go.
struct BadCase {
  const char *name;
  // Gets the converted bank and its chunks as found before any change. It edits bytes in place and
  // must not resize the file, or the chunk offsets would no longer fit.
  std::function<void(Bytes &, const Chunk &shdr, const Chunk &smpl)> spoil;
  const char *says;  // part of the message
};

// `sample` counts from 0 while messages count from 1, so sample 1 is "#2". The offsets used are 20
// for start, 24 for end and 32 for loop end.
std::size_t field(const Chunk &shdr, int sample, int offset) {
  return shdr.offset + 46 * sample + offset;
}

const BadCase kBadCases[] = {
    {"StreamCutShort",
     [](Bytes &f, const Chunk &shdr, const Chunk &) {
       // Only the header changes: the end moves to the middle of the stream and the bytes stay.
       // The decoder runs out of data halfway.
       const std::uint32_t start = u32(f, field(shdr, 0, 20)), end = u32(f, field(shdr, 0, 24));
       putU32(f, field(shdr, 0, 24), start + (end - start) / 2);
     },
     "sample #1 \"Sine A4\""},
    {"StreamLongerThanItsHeader",
     [](Bytes &f, const Chunk &shdr, const Chunk &) {
       // One byte less cuts into the stream's last Ogg page.
       putU32(f, field(shdr, 1, 24), u32(f, field(shdr, 1, 24)) - 1);
     },
     "sample #2 \"Pad L\""},
    {"OffsetsPastSmpl",
     [](Bytes &f, const Chunk &shdr, const Chunk &smpl) {
       // Offsets are bytes in version 3, so this end lies 10 bytes past the chunk. In the next
       // case the loop end is a point: 22051, where the sample decodes to 22050.
       putU32(f, field(shdr, 2, 24), static_cast<std::uint32_t>(smpl.size + 10));
     },
     "sample #3 \"Pad R\" lies past the sample data"},
    {"LoopPastTheDecodedEnd",
     [](Bytes &f, const Chunk &shdr, const Chunk &) { putU32(f, field(shdr, 0, 32), 22050 + 1); },
     "lies past the decoded sample"},
    {"NotAnOggStream",
     [](Bytes &f, const Chunk &shdr, const Chunk &smpl) {
       // Overwrites the "OggS" mark that opens each Ogg page.
       std::memcpy(&f[smpl.offset + u32(f, field(shdr, 1, 20))], "RIFF", 4);
     },
     "sample #2 \"Pad L\": the sample data is not an Ogg stream"},
    {"OggButNotVorbis",
     [](Bytes &f, const Chunk &shdr, const Chunk &smpl) {
       // The first page's body (the Vorbis identification header) made into something else.
       const std::size_t page = smpl.offset + u32(f, field(shdr, 1, 20));
       // An Ogg page header is 27 bytes plus one per segment. This page holds a single short
       // packet, so its body starts at byte 28.
       std::memcpy(&f[page + 28], "OpusHead", 8);
     },
     "sample #2 \"Pad L\""},
};

// Takes the parameter through WithParamInterface because Sf3Test already derives from
// ::testing::Test; TestWithParam would bring that base in twice.
class Sf3BadInputTest : public Sf3Test, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Sf3BadInputTest, IsRefusedNamingTheSampleAndLeavesNothing) {
  Bytes file = readFile(sf3);
  // The bank SetUp converted is good, so the refusal comes down to what `spoil` changed.
  GetParam().spoil(file, findChunk(file, "shdr"), findChunk(file, "smpl"));
  writeFile(sf3, file);
  const Result r = toSf2(sf3, back);
  EXPECT_EQ(r.code, TK_ERR_FORMAT);
  EXPECT_NE(r.message.find(GetParam().says), std::string::npos) << r.message;
  EXPECT_FALSE(fileExists(back));
}

INSTANTIATE_TEST_SUITE_P(Cases, Sf3BadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Sf3Test, RefusesTheWrongVersionAndMissingFiles) {
  Result r = toSf2(source, back);  // a SoundFont 2 bank
  EXPECT_EQ(r.code, TK_ERR_FORMAT);
  EXPECT_NE(r.message.find("not a SoundFont 3 bank (version 2.1)"), std::string::npos) << r.message;
  r = toSf3(sf3, back);
  EXPECT_EQ(r.code, TK_ERR_FORMAT);
  EXPECT_NE(r.message.find("not a SoundFont 2 bank"), std::string::npos) << r.message;
  r = toSf2(dir.file("missing.sf3"), back);
  EXPECT_EQ(r.code, TK_ERR_FILE);
  // Covers the three refusals above, which all named this path as their output.
  EXPECT_FALSE(fileExists(back));
  EXPECT_EQ(tkSf2ToSf3(nullptr, back.c_str(), nullptr, nullptr), TK_ERR_ARGUMENT);
  // Both paths are good here, so the refusal comes from the options. The struct begins with its
  // own size.
  TKConvertOptions bad{sizeof(TKConvertOptions), 11.0, 0, nullptr, nullptr};
  EXPECT_EQ(tkSf2ToSf3(source.c_str(), back.c_str(), &bad, nullptr), TK_ERR_ARGUMENT);
}

TEST_F(Sf3Test, ReportsProgressPerSampleOnTheCallingThread) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
  TKConvertOptions options{sizeof(TKConvertOptions), 2.0, 2,
                           [](void *context, std::uint32_t done, std::uint32_t total) {
                             // The vector travels through the context pointer because a lambda
                             // must capture nothing to become a C function pointer. It is filled
                             // without a lock, which holds only as long as the calls come from the
                             // calling thread.
                             static_cast<decltype(calls) *>(context)->emplace_back(done, total);
                           },
                           &calls};
  ASSERT_EQ(tkSf3ToSf2(sf3.c_str(), back.c_str(), &options, nullptr), TK_OK);
  // One call per sample, in order and counting from 1. The total of 3 leaves out the terminal
  // record.
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

}  // namespace
}  // namespace tarvo::test
