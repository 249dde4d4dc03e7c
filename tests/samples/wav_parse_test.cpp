// The WAV parser and the data converters: what is accepted and refused, the loop rules, the
// chunk walk over odd chunks, and the six kinds of data with their files and failure codes.
#include "samples/wav_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../samples/sample_fixture.h"
#include "platform/files.h"
#include "samples/wav_convert.h"
#include "wav_builder.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Every test reads one input file through one handle, which the fixture owns, so a test that stops
// early on a failed ASSERT still has its file closed in TearDown.
class WavFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Injected file failures outlive the call that armed them, so they are dropped before the
    // close and before the next test starts.
    platform::fileFaultsClear();
    if (file != platform::kNoFile) (void)platform::fileClose(&file);
  }

  // Replaces in.wav and the fixture's handle together, so a test may call this several times and
  // go on reading through `file`. The open is checked with EXPECT because gtest's ASSERT macros
  // need a function that returns void.
  platform::FileHandle open(const WavBytes &bytes) {
    writeFile(dir.file("in.wav"), bytes);
    if (file != platform::kNoFile) (void)platform::fileClose(&file);
    EXPECT_EQ(platform::fileOpenRead(dir.file("in.wav").c_str(), &file), 0);
    return file;
  }

  // Leaves the file open after the parse, so a test can hand the same handle to wavFindData or
  // wavConvert.
  SFErr parse(const WavBytes &bytes, WavDescription *desc) { return wavParse(open(bytes), desc); }

  // Input goes in `dir` and the converters' output in `tmp`. Keeping them apart lets a test count
  // the entries of `tmp` without meeting in.wav.
  TempDir dir;
  TempDir tmp;
  // Must stay below `tmp`: members are built in the order they are declared and this one reads the
  // path of `tmp`. Destruction runs the other way, so TMP stops naming the directory before `tmp`
  // itself is destroyed.
  ScopedEnv env{"TMP", tmp.path().c_str()};
  platform::FileHandle file = platform::kNoFile;
};

// The data chunk takes two bytes a point, 2000 bytes for the default 1000 points. The loop cases
// below count on that size.
WavBuilder mono16(std::uint32_t points = 1000) {
  WavBuilder b;
  b.format(1, 1, 44100, 16).data(WavBytes(points * 2, 1));
  return b;
}

struct ParseCase {
  const char *name;
  WavBytes bytes;
  SFErr expected;
  // gtest finds this by argument lookup and prints the case's name in messages instead of dumping
  // the bytes of a whole file.
  friend void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }
};

class WavParseResults : public WavFileTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(WavParseResults, GiveTheirCode) {
  WavDescription desc;
  EXPECT_EQ(parse(GetParam().bytes, &desc), GetParam().expected);
}

// Builds the 16 bytes of a format chunk by hand: tag, channels, rate, byte rate, block size and
// bits. The rate, byte rate and block size are the same whatever channels and bits are asked for.
// The last step then cuts or zero-fills to `size`: 18 adds two zero bytes, 14 drops the bits
// field.
WavBytes fmtBytes(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::size_t size) {
  WavBytes f = pcmBytes({tag, channels}, 2);
  const WavBytes rest = pcmBytes({44100, 44100 * 2}, 4);
  f.insert(f.end(), rest.begin(), rest.end());
  const WavBytes tail = pcmBytes({2, bits}, 2);
  f.insert(f.end(), tail.begin(), tail.end());
  f.resize(size, 0);
  return f;
}

// A file that ends inside its header or format chunk gives SF_ERR_READ, while complete bytes with
// content the parser does not take give SF_ERR_FORMAT. Chunk names and the form type match in
// either case. A missing data chunk still parses, since it is wavFindData that reports it, and
// zero channels are accepted. Eight-bit files answer with kWavEightBit, which is a kind of success
// and not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavParseResults,
    ::
        testing::
            Values(
                ParseCase{"Mono16", mono16().build(), SF_OK},
                ParseCase{"LowerCaseForm", mono16().riff("RIFF", "wave").build(), SF_OK},
                ParseCase{"UpperCaseChunks",
                          WavBuilder()
                              .chunk("FMT ", fmtBytes(1, 1, 16, 16))
                              .chunk("DATA", {1, 2})
                              .build(),
                          SF_OK},
                ParseCase{"EightBit", WavBuilder().format(1, 1, 8000, 8).data({1, 2, 3}).build(),
                          kWavEightBit},
                ParseCase{"Stereo24",
                          WavBuilder().format(1, 2, 96000, 24).data(WavBytes(12)).build(), SF_OK},
                ParseCase{"ZeroChannels", WavBuilder().format(1, 0, 8000, 16).data({1, 2}).build(),
                          SF_OK},
                ParseCase{"LongFormatChunk",
                          WavBuilder().chunk("fmt ", fmtBytes(1, 1, 16, 18)).build(), SF_OK},
                ParseCase{"NoDataChunkYetParses", WavBuilder().format(1, 1, 8000, 16).build(),
                          SF_OK},
                ParseCase{"NotRiff", mono16().riff("RIFX", "WAVE").build(), SF_ERR_FORMAT},
                ParseCase{"NotWave", mono16().riff("RIFF", "AVI ").build(), SF_ERR_FORMAT},
                ParseCase{"NoFormat", WavBuilder().data({1, 2}).build(), SF_ERR_FORMAT},
                ParseCase{"TwoFormats", mono16().format(1, 1, 44100, 16).build(), SF_ERR_FORMAT},
                ParseCase{
                    "ShortFormat", WavBuilder().chunk("fmt ", fmtBytes(1, 1, 16, 14)).build(),
                    SF_ERR_FORMAT},
                ParseCase{
                    "FloatingPoint", WavBuilder().format(3, 1, 44100, 32).data({}).build(),
                    SF_ERR_FORMAT},
                ParseCase{"Extensible", WavBuilder().format(0xFFFE, 2, 44100, 24).data({}).build(), SF_ERR_FORMAT},
                ParseCase{
                    "FourChannels", WavBuilder().format(1, 4, 44100, 16).data({}).build(),
                    SF_ERR_FORMAT},
                ParseCase{
                    "ThirtyTwoBit", WavBuilder().format(1, 1, 44100, 32).data({}).build(),
                    SF_ERR_FORMAT},
                ParseCase{"TwelveBit", WavBuilder().format(1, 1, 44100, 12).data({}).build(), SF_ERR_FORMAT},
                ParseCase{
                    "FormatChunkCutShort",
                    [] {
                      WavBytes b = WavBuilder().chunk("fmt ", fmtBytes(1, 1, 16, 16)).build();
                      // The format chunk is the last one, so it still claims 16 bytes while only
                      // 10 are left in the file.
                      b.resize(b.size() - 6);
                      return b;
                    }(),
                    SF_ERR_READ},
                ParseCase{"SevenBytes", WavBytes{'R', 'I', 'F', 'F', 0, 0, 0}, SF_ERR_READ},
                ParseCase{"NoFormType", WavBytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, SF_ERR_READ},
                ParseCase{"Empty", WavBytes{}, SF_ERR_READ}),
    [](const auto &info) { return std::string(info.param.name); });

struct LoopCase {
  const char *name;
  WavBytes bytes;
  // The expected end is exclusive: a sampler chunk that names 899 as its last point must give 900.
  std::uint32_t loopStart, loopEnd;
  std::uint8_t unity;
  friend void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.name; }
};

class WavParseLoops : public WavFileTest, public ::testing::WithParamInterface<LoopCase> {};

// An unusable sampler chunk never fails the parse. It leaves loop and unity note at zero, and the
// sample rate check shows that the format was still kept.
TEST_P(WavParseLoops, KeepTheFirstForwardLoopOnlyWhenItIsUsable) {
  WavDescription desc;
  ASSERT_EQ(parse(GetParam().bytes, &desc), SF_OK);
  EXPECT_EQ(desc.loopStart, GetParam().loopStart);
  EXPECT_EQ(desc.loopEnd, GetParam().loopEnd);
  EXPECT_EQ(desc.unityNote, GetParam().unity);
  EXPECT_EQ(desc.format.sampleRate, 44100u);
}

// The sampler arguments are unity note, first point, last point, then loop type and chunk size
// where a case needs them. Any second sampler chunk cancels the loop, even when it equals the
// first, and a short one followed by a good one gives none either. An end of 0xFFFFFFFF would wrap
// to 0 when 1 is added, so it must be dropped. With 2000 data bytes, 1999 + 1 = 2000 is not below
// the limit, while 1998 + 1 = 1999 is. A sampler chunk may stand before or after the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavParseLoops,
    ::testing::Values(
        LoopCase{"Forward", mono16().sampler(64, 100, 899).build(), 100, 900, 64},
        LoopCase{"SamplerBeforeData", WavBuilder().format(1, 1, 44100, 16).sampler(64, 100, 899)
                                          .data(WavBytes(2000)).build(), 100, 900, 64},
        LoopCase{"UnityNoteIsItsLowByte", mono16().sampler(0x1234, 1, 2).build(), 1, 3, 0x34},
        LoopCase{"LongSamplerChunk", mono16().sampler(64, 100, 899, 0, 84).build(), 100, 900, 64},
        LoopCase{"NoSampler", mono16().build(), 0, 0, 0},
        LoopCase{"Alternating", mono16().sampler(64, 100, 899, 1).build(), 0, 0, 0},
        LoopCase{"ShortSampler", mono16().sampler(64, 100, 899, 0, 59).build(), 0, 0, 0},
        LoopCase{"SecondSampler", mono16().sampler(64, 100, 899).sampler(64, 100, 899).build(),
                 0, 0, 0},
        LoopCase{"ShortThenGood", mono16().sampler(64, 1, 2, 0, 40).sampler(64, 100, 899).build(),
                 0, 0, 0},
        LoopCase{"EndBeforeStart", mono16().sampler(64, 500, 400).build(), 0, 0, 0},
        LoopCase{"EndOfAllOnes", mono16().sampler(64, 5, 0xFFFFFFFF).build(), 0, 0, 0},
        // The loop end + 1 must be below the data chunk's byte count.
        LoopCase{"EndAtDataBytes", mono16(1000).sampler(64, 0, 1999).build(), 0, 0, 0},
        LoopCase{"EndJustInsideDataBytes", mono16(1000).sampler(64, 0, 1998).build(), 0, 1999, 64},
        LoopCase{"SamplerCutByTheFileEnd",
                 [] {
                   WavBytes b = mono16().sampler(64, 100, 899).build();
                   // The sampler chunk comes last, so these 20 bytes are missing from its end.
                   // Unlike a format chunk cut short, this costs only the loop and the parse still
                   // returns SF_OK.
                   b.resize(b.size() - 20);
                   return b;
                 }(),
                 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// RIFF pads an odd chunk with a byte its size does not count; some writers leave it out. Both
// files must reach the chunks after it.
TEST_F(WavFileTest, OddChunksBeforeTheDataWithAndWithoutPadByte) {
  for (bool padded : {true, false}) {
    WavBuilder b;
    // Four letters, four letters, four size bytes and one character make 13 bytes, an odd size.
    // The junk chunk of 3 bytes and the last one of 1 byte are odd too, so the walk has to get
    // past three of them.
    b.chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'});
    if (!padded) b.unpadded();
    b.chunk("junk", {1, 2, 3}).format(1, 1, 22050, 16);
    if (!padded) b.unpadded();
    // The sampler chunk stands behind the data chunk, so the unity note of 61 can only be seen if
    // the parse goes on past the data.
    b.chunk("odd ", {9}).data(pcmBytes({5, 6, 7}, 2)).sampler(61, 0, 1);
    WavDescription desc;
    ASSERT_EQ(parse(b.build(), &desc), SF_OK) << padded;
    EXPECT_EQ(desc.format.sampleRate, 22050u);
    EXPECT_EQ(desc.dataSize, 6u);
    EXPECT_EQ(desc.unityNote, 61);
    WavData data;
    // The parse has already walked to the chunks behind the data on this handle, so wavFindData
    // has to find the chunk wherever the read position was left.
    ASSERT_EQ(wavFindData(file, &data), SF_OK);
    EXPECT_EQ(data.size, 6u);
    EXPECT_EQ(data.held, 6u);
    unsigned char first[2];
    // wavFindData must leave the read position on the first data byte. The first point is 5 in two
    // bytes, low byte first, so that byte is 5.
    ASSERT_EQ(platform::fileRead(file, first, 2), 0);
    EXPECT_EQ(first[0], 5);
  }
}

TEST_F(WavFileTest, FindDataFailsWithoutADataChunkAndCountsWhatACutFileHolds) {
  WavData data;
  open(WavBuilder().format(1, 1, 8000, 16).build());
  EXPECT_EQ(wavFindData(file, &data), SF_ERR_READ);
  WavBytes cut = WavBuilder().format(1, 1, 8000, 16).data(WavBytes(100, 3)).build();
  // The data chunk is the last one and claims 100 bytes. Taking 60 off the file leaves 40, so
  // `size` keeps the claim and `held` tells what can really be read.
  cut.resize(cut.size() - 60);
  open(cut);
  ASSERT_EQ(wavFindData(file, &data), SF_OK);
  EXPECT_EQ(data.size, 100u);
  EXPECT_EQ(data.held, 40u);
  // A size beyond 4 GB of offsets ends the walk instead of wrapping round.
  WavBytes huge = WavBuilder().chunk("big ", {1, 2}).format(1, 1, 8000, 16).build();
  // The first chunk's size field sits at offset 16, after the 12-byte RIFF header and the 4-byte
  // chunk name. It becomes 0xFFFFFFF0, and 20 + 0xFFFFFFF0 is 0x100000004, which in 32 bits would
  // wrap to offset 4 and send the walk back into the header.
  huge[16] = 0xF0, huge[17] = 0xFF, huge[18] = 0xFF, huge[19] = 0xFF;
  WavDescription desc;
  EXPECT_EQ(parse(huge, &desc), SF_ERR_FORMAT) << "the format chunk lies past the huge chunk";
}

// ---- converters ----

struct ConvertCase {
  const char *name;
  std::uint16_t channels, bits;
  std::uint32_t bytes;  // data chunk size; a partial frame at the end is not copied
  // For 24-bit stereo a frame is 6 bytes, so 300005 bytes give 50000 points in each channel and
  // the last 5 bytes are left out.
  std::uint32_t points;
  // The width in the written file, not in the WAV: eight-bit input is stored as 16-bit points.
  std::uint32_t sampleBits;
  friend void PrintTo(const ConvertCase &c, std::ostream *os) { *os << c.name; }
};

class WavConverters : public WavFileTest, public ::testing::WithParamInterface<ConvertCase> {};

// The bytes of one channel's points as the sample data file must hold them.
WavBytes expectedChannel(const WavBytes &data, const ConvertCase &c, int channel) {
  const std::uint32_t w = c.bits / 8;
  WavBytes out;
  for (std::uint32_t i = 0; i < c.points; ++i) {
    // Channels are interleaved, so point 2 of the right channel in 24-bit stereo starts at (2 * 2
    // + 1) * 3 = 15. Zero channels count as one, otherwise each point would be read from the same
    // place.
    const std::size_t at = (std::size_t{i} * std::max<std::uint16_t>(c.channels, 1) + channel) * w;
    if (w == 1) {
      // An eight-bit WAV point is unsigned with its middle at 0x80. Flipping the top bit makes it
      // signed, and it becomes the high byte above a zero low byte.
      out.push_back(0);
      out.push_back(static_cast<unsigned char>(data[at] ^ 0x80));
    } else {
      out.insert(out.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(at + w));
    }
  }
  return out;
}

// Converts a whole file and compares each channel's data file byte for byte with one built here,
// then checks that discarding the result removes files and heap blocks alike.
TEST_P(WavConverters, WriteEachChannelAfterTheHeader) {
  const ConvertCase &c = GetParam();
  WavBytes data(c.bytes);
  // i * 7 alone would repeat every 256 bytes, and a block copied twice or from the wrong place
  // could pass unnoticed. Adding i / 251 makes neighbouring stretches of 256 bytes differ.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i * 7 + i / 251);
  open(WavBuilder().format(1, c.channels, 32000, c.bits).data(data).build());
  WavDescription desc;
  const SFErr parsed = wavParse(file, &desc);
  ASSERT_TRUE(parsed == SF_OK || parsed == kWavEightBit);
  // Both names fill all 20 bytes of the name field, so the record has no room for a terminator.
  const char *names[2] = {"LeftName............", "RightName..........."};
  WavSamples made;
  // Taken before the conversion and compared after the discard, so any block the converter or
  // wavSamplesDiscard leaves behind shows up.
  const std::size_t blocks = liveBlocks();
  ASSERT_EQ(wavConvert(file, desc, names, &made), SF_OK);
  const int channels = c.channels == 2 ? 2 : 1;
  SFSmpl *records[2] = {made.first, made.second};
  ASSERT_EQ(made.second != nullptr, channels == 2);
  for (int ch = 0; ch < channels; ++ch) {
    SFSmpl *s = records[ch];
    EXPECT_EQ(nameText(s->shdr.name), std::string(names[ch]));
    EXPECT_EQ(s->shdr.start, 0u);
    EXPECT_EQ(s->shdr.end, c.points);
    EXPECT_EQ(s->shdr.sampleRate, 32000u);
    EXPECT_EQ(s->shdr.sampleType, channels == 1 ? kSampleMono
                                  : ch == 0     ? kSampleLeft
                                                : kSampleRight);
    // The two halves of a stereo pair point at each other; a mono record has no partner.
    EXPECT_EQ(s->linked, channels == 1 ? nullptr : records[1 - ch]);
    EXPECT_EQ(s->bitSize, c.sampleBits);
    EXPECT_EQ(s->dataOffset, 28u);
    EXPECT_EQ(s->devHandle, -1);
    ASSERT_NE(s->dataFile, nullptr);
    // In TMP, under the temporary-name pattern (the separator is the platform's).
    const std::string dataFile(s->dataFile);
    const std::size_t dir = tmp.path().size();
    // One separator and the four characters of the pattern take dir + 5 characters. The name must
    // be longer than that, which also keeps the index and substr below inside the string.
    ASSERT_GT(dataFile.size(), dir + 5);
    EXPECT_EQ(dataFile.rfind(tmp.path(), 0), 0u);
    EXPECT_TRUE(dataFile[dir] == '/' || dataFile[dir] == '\\');
    EXPECT_EQ(dataFile.substr(dir + 1, 4), "~SF2");
    const WavBytes got = readFile(s->dataFile);
    // The header is first built for no points at all, then bytes 4 to 6 receive the count, low
    // byte first: 100000 is 0x0186A0 and becomes A0 86 01. No case has a count that needs a fourth
    // byte.
    WavBytes expected = dataFileBytes({}, c.sampleBits, 32000, 60, 0);
    expected[4] = static_cast<unsigned char>(c.points);
    expected[5] = static_cast<unsigned char>(c.points >> 8);
    expected[6] = static_cast<unsigned char>(c.points >> 16);
    const WavBytes points = expectedChannel(data, c, ch);
    expected.insert(expected.end(), points.begin(), points.end());
    EXPECT_EQ(got, expected) << "channel " << ch;
  }
  // One file per channel and nothing else, so no working file may stay behind after a success.
  EXPECT_EQ(tmp.entries().size(), static_cast<std::size_t>(channels));
  wavSamplesDiscard(&made);
  EXPECT_TRUE(tmp.entries().empty());
  EXPECT_EQ(liveBlocks(), blocks);
}

// Most sizes end in a partial frame: 200001 bytes of 16-bit mono give 100000 points and one byte
// over. Stereo16 reaches 65536 points, the first count that does not fit in 16 bits. An empty data
// chunk still succeeds and makes a file that holds just the header.
INSTANTIATE_TEST_SUITE_P(Cases, WavConverters,
                         ::testing::Values(ConvertCase{"Mono8", 1, 8, 70001, 70001, 16},
                                           ConvertCase{"Stereo8", 2, 8, 70003, 35001, 16},
                                           ConvertCase{"Mono16", 1, 16, 200001, 100000, 16},
                                           ConvertCase{"Stereo16", 2, 16, 262146, 65536, 16},
                                           ConvertCase{"Mono24", 1, 24, 100003, 33334, 24},
                                           ConvertCase{"Stereo24", 2, 24, 300005, 50000, 24},
                                           ConvertCase{"ZeroChannelsIsMono", 0, 16, 10, 5, 16},
                                           ConvertCase{"EmptyData", 1, 16, 0, 0, 16}),
                         [](const auto &info) { return std::string(info.param.name); });

// Fixes the conversion with plain numbers, apart from the formula in expectedChannel: 0x80 becomes
// 0, 0x00 becomes 0x8000, 0xFF becomes 0x7F00 and 0x81 becomes 0x0100, each stored low byte first.
TEST_F(WavFileTest, EightBitBytesBecomeSixteenBitPoints) {
  open(WavBuilder().format(1, 1, 8000, 8).data({0x80, 0x00, 0xFF, 0x81}).build());
  WavDescription desc;
  ASSERT_EQ(wavParse(file, &desc), kWavEightBit);
  // nameField pads to 20 bytes, so reading a full name field from this pointer stays inside the
  // string. The string has to outlive `names`.
  const std::string e = nameField("e");
  const char *names[2] = {e.c_str(), nullptr};
  WavSamples made;
  ASSERT_EQ(wavConvert(file, desc, names, &made), SF_OK);
  const WavBytes got = readFile(made.first->dataFile);
  // The points start after the 28-byte header, the same offset the records carry in dataOffset.
  EXPECT_EQ(WavBytes(got.begin() + 28, got.end()),
            (WavBytes{0x00, 0x00, 0x00, 0x80, 0x00, 0x7F, 0x00, 0x01}));
  wavSamplesDiscard(&made);
}

struct CreateFailCase {
  const char *name;
  std::uint16_t channels, bits;
  // Counts from 1: in a stereo conversion 1 is the left channel's file and 2 the right one's.
  std::uint64_t nthCreate;
  SFErr expected;
  friend void PrintTo(const CreateFailCase &c, std::ostream *os) { *os << c.name; }
};

class WavCreateFailures : public WavFileTest,
                          public ::testing::WithParamInterface<CreateFailCase> {};

// Checks for each kind which code a failed file creation gives, and that a conversion that got
// halfway is undone.
TEST_P(WavCreateFailures, GiveTheCodeOfTheirKindAndLeaveNothing) {
  const CreateFailCase &c = GetParam();
  open(WavBuilder().format(1, c.channels, 8000, c.bits).data(WavBytes(600)).build());
  WavDescription desc;
  const SFErr parsed = wavParse(file, &desc);
  ASSERT_TRUE(parsed == SF_OK || parsed == kWavEightBit);
  const std::string a = nameField("a"), b = nameField("b");
  const char *names[2] = {a.c_str(), b.c_str()};
  WavSamples made;
  const std::size_t blocks = liveBlocks();
  // Armed only after the input has been written and opened, so the setup cannot run into the
  // failure itself.
  platform::fileFailAt(platform::FileOp::Create, c.nthCreate);
  EXPECT_EQ(wavConvert(file, desc, names, &made), c.expected);
  EXPECT_EQ(made.first, nullptr);
  // When the second creation fails, the left file already exists, so an empty directory here means
  // that it was removed again.
  EXPECT_TRUE(tmp.entries().empty());
  EXPECT_EQ(liveBlocks(), blocks);
}

// The codes differ by kind and by channel. A failed right file gives SF_ERR_OPEN for 16 and 24
// bits but SF_ERR_CREATE for 8 bits, and eight-bit mono gives SF_ERR_OPEN on its only file. Code
// shared between the kinds must keep these differences.
INSTANTIATE_TEST_SUITE_P(Cases, WavCreateFailures,
                         ::testing::Values(CreateFailCase{"Mono8", 1, 8, 1, SF_ERR_OPEN},
                                           CreateFailCase{"Stereo8Left", 2, 8, 1, SF_ERR_CREATE},
                                           CreateFailCase{"Stereo8Right", 2, 8, 2, SF_ERR_CREATE},
                                           CreateFailCase{"Mono16", 1, 16, 1, SF_ERR_CREATE},
                                           CreateFailCase{"Stereo16Left", 2, 16, 1, SF_ERR_CREATE},
                                           CreateFailCase{"Stereo16Right", 2, 16, 2, SF_ERR_OPEN},
                                           CreateFailCase{"Mono24", 1, 24, 1, SF_ERR_CREATE},
                                           CreateFailCase{"Stereo24Left", 2, 24, 1, SF_ERR_CREATE},
                                           CreateFailCase{"Stereo24Right", 2, 24, 2, SF_ERR_OPEN}),
                         [](const auto &info) { return std::string(info.param.name); });

// A data chunk that claims 4 GB in a small file makes no file of that size: it is refused with 2
// before any point is written, and nothing is left.
TEST_F(WavFileTest, DataClaimingMoreThanTheFileHoldsIsRefusedBeforeAnythingIsWritten) {
  WavBytes bytes = WavBuilder().format(1, 2, 8000, 16).data(WavBytes(40, 1)).build();
  const WavView v = WavView::parse(bytes);
  // The chunk really holds 40 bytes. A claim of 41 is the smallest excess and still means 10 whole
  // frames of 4 bytes, so the refusal must compare bytes and not frames.
  for (std::uint32_t claim : {0xFFFFFFF0u, 41u}) {
    for (int i = 0; i < 4; ++i)
      bytes[v.dataAt - 4 + i] = static_cast<unsigned char>(claim >> (8 * i));
    open(bytes);
    WavDescription desc;
    // The parse reports the claimed size as it stands; comparing it with the file is left to
    // wavConvert.
    ASSERT_EQ(wavParse(file, &desc), SF_OK);
    EXPECT_EQ(desc.dataSize, claim);
    const std::string a = nameField("a"), b = nameField("b");
    const char *names[2] = {a.c_str(), b.c_str()};
    WavSamples made;
    EXPECT_EQ(wavConvert(file, desc, names, &made), SF_ERR_READ);
    EXPECT_TRUE(tmp.entries().empty());
  }
}

}  // namespace
