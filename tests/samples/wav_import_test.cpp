// sfImportSmplWave: the samples it makes, their names, loops and pitch, placement, the
// duplicate check, refusals, faults that leave the bank and the disk as they were, and the
// round trip through a WAV export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../samples/sample_fixture.h"
#include "platform/files.h"
#include "samples/sample_create.h"
#include "wav_builder.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Imports WAV files made in memory and checks what each import leaves in the bank and on disk. A
// builder's bytes are written to dir, sfImportSmplWave reads them, and the new samples' data files
// land in tmp, which the TMP variable names. The helpers walk the bank's sample and temporary-file
// lists, so tests can compare contents and order. Refused and failed imports must leave these
// lists, the tmp directory and the heap as they were. The last tests feed the output of a WAV
// export back in.
class WavImport : public ::testing::Test {
 protected:
  void TearDown() override { platform::fileFaultsClear(); }

  // Without a name each call overwrites in.wav, so a test that needs several files at once has to
  // name them.
  std::string wav(const WavBuilder &b, const std::string &name = "in.wav") {
    b.write(dir.file(name));
    return dir.file(name);
  }

  // The out pointer is passed on untouched, so tests can see what the import itself stores there
  // when it fails.
  SFErr import(const std::string &path, const std::string &name, SFSmpl **out) {
    const std::string field = nameField(name);
    return sfImportSmplWave(path.c_str(), bank.get(), field.c_str(), out);
  }

  // A failed import is recorded but does not end the test, and the result may then be null;
  // callers check it before they use it.
  SFSmpl *imported(const std::string &path, const std::string &name = "Pad") {
    SFSmpl *s = nullptr;
    EXPECT_EQ(import(path, name, &s), SF_OK);
    return s;
  }

  // List order is kept, because some tests check where new samples are placed and not only that
  // they exist.
  std::vector<SFSmpl *> samples() const {
    std::vector<SFSmpl *> all;
    for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) all.push_back(s);
    return all;
  }

  std::vector<std::string> tempPaths() const {
    std::vector<std::string> paths;
    for (SFTempFile *t = bank->tempFiles; t != nullptr; t = t->next) paths.push_back(t->path);
    return paths;
  }

  TempDir dir;
  TempDir tmp;
  // tmp has to be declared before env, which takes its path. The bank comes last, so it is
  // destroyed while the variable and both directories still exist.
  ScopedEnv env{"TMP", tmp.path().c_str()};
  HandBank bank;
};

std::vector<std::int32_t> ramp(std::size_t n, std::int32_t step = 37) {
  std::vector<std::int32_t> v(n);
  // The cast wraps values into 16 bits, so a ramp can have any length: with step 37, point 1427
  // would be 32799 and becomes -32737.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(i * step - 20000);
  return v;
}

// No sampler chunk is added here; rows that need a loop append one to the returned builder.
WavBuilder mono16(std::size_t points, std::uint32_t rate = 44100) {
  WavBuilder b;
  b.format(1, 1, rate, 16).data(pcmBytes(ramp(points), 2));
  return b;
}

TEST_F(WavImport, SixteenBitMonoWithoutSamplerGetsTheDefaultLoopAndPitch) {
  SFSmpl *s = imported(wav(mono16(1000)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(nameText(s->shdr.name), "Pad");
  EXPECT_EQ(s->copyNum, 0u);
  EXPECT_EQ(s->shdr.start, 0u);
  EXPECT_EQ(s->shdr.end, 1000u);
  // Without a sampler chunk the loop keeps 8 points clear at each end, 8 and 1000 - 8 = 992, and
  // the pitch is 60.
  EXPECT_EQ(s->shdr.loopStart, 8u);
  EXPECT_EQ(s->shdr.loopEnd, 992u);
  EXPECT_EQ(s->shdr.originalPitch, 60);
  EXPECT_EQ(s->shdr.pitchCorrection, 0);
  EXPECT_EQ(s->shdr.sampleRate, 44100u);
  EXPECT_EQ(s->shdr.sampleType, kSampleMono);
  EXPECT_EQ(s->linked, nullptr);
  EXPECT_EQ(s->useCount, 0u);
  EXPECT_EQ(s->bitSize, 16u);
  // The data file begins with 28 bytes of its own header, and the points follow as they were in
  // the WAV file: 28 + 2000 bytes.
  EXPECT_EQ(s->dataOffset, 28u);
  EXPECT_EQ(s->devHandle, -1);
  ASSERT_NE(s->dataFile, nullptr);
  const auto bytes = readFile(s->dataFile);
  ASSERT_EQ(bytes.size(), 28u + 2000u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end()), pcmBytes(ramp(1000), 2));
  // The bank must list the data file among its temporary files, as this list is how it knows which
  // files it has made.
  EXPECT_EQ(tempPaths(), std::vector<std::string>{s->dataFile});
  EXPECT_EQ(samples(), std::vector<SFSmpl *>{s});
}

// A process may hold more than 10,000 unsaved imports: with every name from ~SF20 to ~SF29999
// taken, the next import's data file is named with more digits instead of failing.
TEST_F(WavImport, TheImportAfterTenThousandTakenNamesGetsALongerName) {
  for (int n = 0; n < 10000; ++n) writeFile(tmp.file("~SF2" + std::to_string(n)), {1});
  SFSmpl *s = imported(wav(mono16(20)));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->dataFile, nullptr);
  const std::string name = std::filesystem::path(s->dataFile).filename().string();
  EXPECT_EQ(name.rfind("~SF2", 0), 0u);
  // The prefix ~SF2 takes four characters, so the number starts at index 4. The names 0 to 9999
  // are taken, which leaves 10000 as the smallest possible result.
  EXPECT_GE(std::stoul(name.substr(4)), 10000u) << name;
  EXPECT_EQ(readFile(tmp.file("~SF20")), std::vector<unsigned char>{1}) << "files there stay";
}

struct LoopCase {
  const char *name;
  WavBuilder wav;
  std::uint32_t points;
  std::uint32_t loopStart, loopEnd;
  std::uint8_t pitch;
  friend void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.name; }
};

class WavImportLoops : public WavImport, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(WavImportLoops, TakeTheSamplerLoopOrTheDefaults) {
  const LoopCase &c = GetParam();
  SFSmpl *s = imported(wav(c.wav));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->shdr.end, c.points);
  EXPECT_EQ(s->shdr.loopStart, c.loopStart);
  EXPECT_EQ(s->shdr.loopEnd, c.loopEnd);
  EXPECT_EQ(s->shdr.originalPitch, c.pitch);
}

// The file's loop end is the last point played, so 899 becomes 900. A loop of type 1 is not taken,
// and the chunk's pitch 64 goes with it. Sixteen points give 8 and 16 - 8 = 8, an empty loop; with
// fifteen the end would fall at 7, before the start, so the whole sample is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavImportLoops,
    ::testing::Values(LoopCase{"Forward", mono16(1000).sampler(64, 100, 899), 1000, 100, 900, 64},
                      LoopCase{"Alternating", mono16(1000).sampler(64, 100, 899, 1), 1000, 8, 992,
                               60},
                      LoopCase{"SixteenPoints", mono16(16), 16, 8, 8, 60},
                      // Too short for margins of 8: the loop spans the sample.
                      LoopCase{"FifteenPoints", mono16(15), 15, 0, 15, 60},
                      LoopCase{"NoPoints", mono16(0), 0, 0, 0, 60}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavImport, StereoGivesALinkedPairNamedFromTheBaseAfterTheRomSamples) {
  SFSmpl *rom = bank.sample("rom", 0, 10, kSampleRom | kSampleMono);
  SFSmpl *old = bank.sample("old", 0, 10);
  // 2000 values make 1000 frames of two channels: even indexes are left, odd ones right.
  std::vector<std::int32_t> frames = ramp(2000, 11);
  const std::string path =
      wav(WavBuilder().format(1, 2, 48000, 16).data(pcmBytes(frames, 2)).sampler(57, 10, 899));
  SFSmpl *left = imported(path);
  ASSERT_NE(left, nullptr);
  SFSmpl *right = left->linked;
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->linked, left);
  EXPECT_EQ(nameText(left->shdr.name), "Pad(L)");
  EXPECT_EQ(nameText(right->shdr.name), "Pad(R)");
  EXPECT_EQ(left->shdr.sampleType, kSampleLeft);
  EXPECT_EQ(right->shdr.sampleType, kSampleRight);
  for (SFSmpl *s : {left, right}) {
    EXPECT_EQ(s->shdr.end, 1000u);
    EXPECT_EQ(s->shdr.sampleRate, 48000u);
    EXPECT_EQ(s->shdr.loopStart, 10u);
    EXPECT_EQ(s->shdr.loopEnd, 900u);
    EXPECT_EQ(s->shdr.originalPitch, 57);
  }
  // New samples go directly behind the last ROM sample and ahead of older RAM samples, left before
  // right.
  EXPECT_EQ(samples(), (std::vector<SFSmpl *>{rom, left, right, old}));
  EXPECT_EQ(bank->lastRomSmpl, rom);
  EXPECT_EQ(tempPaths(), (std::vector<std::string>{left->dataFile, right->dataFile}));
  std::vector<std::int32_t> l, r;
  for (std::size_t i = 0; i < frames.size(); i += 2) {
    l.push_back(frames[i]);
    r.push_back(frames[i + 1]);
  }
  const auto lb = readFile(left->dataFile);
  const auto rb = readFile(right->dataFile);
  EXPECT_EQ(std::vector<unsigned char>(lb.begin() + 28, lb.end()), pcmBytes(l, 2));
  EXPECT_EQ(std::vector<unsigned char>(rb.begin() + 28, rb.end()), pcmBytes(r, 2));

  // The base name is taken now: the next pair is Pad1.
  SFSmpl *again = imported(path);
  ASSERT_NE(again, nullptr);
  // For a pair the number goes into the stored name, before the channel suffix, and both halves
  // get the same one.
  EXPECT_EQ(nameText(again->shdr.name), "Pad1(L)");
  EXPECT_EQ(nameText(again->linked->shdr.name), "Pad1(R)");
  // The newer pair again goes right behind the ROM sample, ahead of the first pair.
  EXPECT_EQ(samples()[1], again);
}

TEST_F(WavImport, StereoNameOfSeventeenCharactersFillsTheField) {
  SFSmpl *left = nullptr;
  ASSERT_EQ(import(wav(WavBuilder().format(1, 2, 8000, 8).data(WavBytes(40, 0x90))),
                   "ABCDEFGHIJKLMNOPQRS", &left),
            SF_OK);
  // The 19 characters given are cut to 17 to make room for the three of the suffix. The field is
  // then full and has no terminating zero, so exactly 20 bytes are compared.
  EXPECT_EQ(std::string(left->shdr.name, 20), "ABCDEFGHIJKLMNOPQ(L)");
  EXPECT_EQ(std::string(left->linked->shdr.name, 20), "ABCDEFGHIJKLMNOPQ(R)");
  // 8-bit input is widened to 16-bit points. The 40 bytes are 20 frames of two channels, so each
  // sample has 20 points.
  EXPECT_EQ(left->bitSize, 16u);
  EXPECT_EQ(left->shdr.end, 20u);
}

TEST_F(WavImport, MonoNameInUseGetsACopyNumber) {
  bank.sample("Pad", 0, 10);
  SFSmpl *s = imported(wav(mono16(100)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(nameText(s->shdr.name), "Pad");
  // Unlike a pair, a mono sample keeps the stored name Pad and is told apart by copyNum. The
  // display name joins the two to Pad1, and the next import gets 2.
  EXPECT_EQ(s->copyNum, 1u);
  char shown[20];
  ASSERT_EQ(sfSmplGetData(s, 1, 20, shown), SF_OK);
  EXPECT_EQ(nameText(shown), "Pad1");
  EXPECT_EQ(imported(wav(mono16(100)))->copyNum, 2u);
}

TEST_F(WavImport, TwentyFourBitMonoKeepsThreeBytePoints) {
  // The values include both ends of the signed 24-bit range, so a lost sign or a dropped low byte
  // would show.
  std::vector<std::int32_t> v = {0x123456, -0x654321, 7, 0x7FFFFF, -0x800000};
  SFSmpl *s = imported(wav(WavBuilder().format(1, 1, 96000, 24).data(pcmBytes(v, 3))));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bitSize, 24u);
  EXPECT_EQ(s->shdr.end, 5u);
  const auto bytes = readFile(s->dataFile);
  // Five points take 15 bytes, and the data file gets no pad byte for the odd length. Byte 12 of
  // its header holds the bit size.
  EXPECT_EQ(bytes.size(), 28u + 15u);
  EXPECT_EQ(bytes[12], 24);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end()), pcmBytes(v, 3));
}

struct RefusalCase {
  const char *name;
  WavBytes bytes;
  SFErr expected;
  friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class WavImportRefusals : public WavImport, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WavImportRefusals, LeaveTheBankAndTheDiskAsTheyWere) {
  SFSmpl *old = bank.sample("old", 0, 10);
  writeFile(dir.file("in.wav"), GetParam().bytes);
  const std::size_t blocks = liveBlocks();
  // The pointer starts out as something other than null, so the null check below proves that the
  // import clears it on refusal.
  SFSmpl *s = reinterpret_cast<SFSmpl *>(0x1);
  EXPECT_EQ(import(dir.file("in.wav"), "Pad", &s), GetParam().expected);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(samples(), std::vector<SFSmpl *>{old});
  EXPECT_EQ(bank->tempFiles, nullptr);
  EXPECT_TRUE(tmp.entries().empty());
  EXPECT_EQ(liveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavImportRefusals,
    ::testing::Values(
        RefusalCase{"FloatingPoint", WavBuilder().format(3, 1, 44100, 32).data(WavBytes(8)).build(),
                    SF_ERR_FORMAT},
        RefusalCase{"FourChannels", WavBuilder().format(1, 4, 44100, 16).data(WavBytes(8)).build(),
                    SF_ERR_FORMAT},
        RefusalCase{"NotWave", WavBytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
                    SF_ERR_FORMAT},
        RefusalCase{"NoDataChunk", WavBuilder().format(1, 1, 44100, 16).build(), SF_ERR_READ},
        RefusalCase{"DataClaimsFourGigabytes",
                    [] {
                      // Bytes 40 to 43 are the size field of the data chunk. Set to 0xFFFFFFFF
                      // over 60 real bytes, it must end in a read error, without leaving a sample
                      // or a data file.
                      WavBytes b = WavBuilder().format(1, 1, 44100, 16).data(WavBytes(60)).build();
                      b[40] = b[41] = b[42] = 0xFF;
                      b[43] = 0xFF;
                      return b;
                    }(),
                    SF_ERR_READ}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavImport, MissingFileGivesThree) {
  SFSmpl *s = nullptr;
  EXPECT_EQ(import(dir.file("none.wav"), "Pad", &s), SF_ERR_OPEN);
  EXPECT_EQ(bank->smpls, nullptr);
}

// ---- duplicate check ----

struct DupCase {
  const char *name;
  WavBuilder wav;
  bool duplicate;  // of itself, imported before
  friend void PrintTo(const DupCase &c, std::ostream *os) { *os << c.name; }
};

class WavImportDuplicates : public WavImport, public ::testing::WithParamInterface<DupCase> {};

TEST_P(WavImportDuplicates, TheSecondImportIsRefusedOnlyForARealDuplicate) {
  const std::string path = wav(GetParam().wav);
  // The check is switched on before the first import, which must still succeed: at that point the
  // bank holds nothing that matches.
  ASSERT_EQ(sfCheckDuplicateSmpl(bank.get(), 1), SF_OK);
  bank.sample("other", 0, 0);  // an empty source-file sample matches no data with points
  ASSERT_NE(imported(path), nullptr);
  const auto before = samples();
  SFSmpl *s = nullptr;
  // The second import uses another name, so only the sample data can make it a duplicate.
  EXPECT_EQ(import(path, "Again", &s), GetParam().duplicate ? SF_ERR_SMPL_DUPLICATE : SF_OK);
  // An accepted stereo file adds two samples and a mono file one; a refused import adds none.
  EXPECT_EQ(samples().size(), before.size() + (GetParam().duplicate ? 0 : 1 + (s && s->linked)));
  if (GetParam().duplicate) {
    // The sample named other has no data file, so the directory must hold one file fewer than the
    // list has samples. One more would be a leftover of the refused import.
    EXPECT_EQ(tmp.entries().size(), before.size() - 1);
  }
}

// Equal silence is not always a duplicate: 500 silent points are accepted a second time, while 50
// are refused.
WavBuilder silence16(std::size_t points) {
  WavBuilder b;
  b.format(1, 1, 44100, 16).data(WavBytes(points * 2, 0));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavImportDuplicates,
    ::testing::Values(
        DupCase{"Mono16", mono16(5000), true}, DupCase{"Mono16Short", mono16(40), true},
        DupCase{"Stereo16", WavBuilder().format(1, 2, 44100, 16).data(pcmBytes(ramp(8000), 2)),
                true},
        DupCase{"Stereo16Short", WavBuilder().format(1, 2, 44100, 16).data(pcmBytes(ramp(60), 2)),
                true},
        DupCase{"Mono8", WavBuilder().format(1, 1, 8000, 8).data(pcmBytes(ramp(3000, 1), 1)), true},
        DupCase{"Mono8Short", WavBuilder().format(1, 1, 8000, 8).data(pcmBytes(ramp(30, 1), 1)),
                true},
        DupCase{"SilenceLongerThanAHundredPoints", silence16(500), false},
        DupCase{"SilenceOfFiftyPoints", silence16(50), true},
        // 24-bit data never matches a sample that has points.
        DupCase{"Mono24", WavBuilder().format(1, 1, 44100, 24).data(pcmBytes(ramp(300), 3)),
                false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WavImport, DuplicateTestComparesRateLengthAndPoints) {
  ASSERT_EQ(sfCheckDuplicateSmpl(bank.get(), 1), SF_OK);
  ASSERT_NE(imported(wav(mono16(5000))), nullptr);
  SFSmpl *s = nullptr;
  EXPECT_EQ(import(wav(mono16(5000, 22050), "rate.wav"), "b", &s), SF_OK) << "another rate";
  EXPECT_EQ(import(wav(mono16(5001), "len.wav"), "c", &s), SF_OK) << "another length";
  WavBytes changed = mono16(5000).build();
  // Point 1250 begins at byte 44 + 2500 = 2544. Flipping its lowest bit is the smallest possible
  // change, and the import must no longer count as a duplicate.
  changed[44 + 2 * 50 * 25] ^= 1;  // the sample's probe k = 50 at point 50 * 25
  writeFile(dir.file("changed.wav"), changed);
  EXPECT_EQ(import(dir.file("changed.wav"), "d", &s), SF_OK) << "a probed point differs";
  // Three more samples have been added by now, yet the first import must still be found as the
  // match.
  EXPECT_EQ(import(wav(mono16(5000), "same.wav"), "e", &s), SF_ERR_SMPL_DUPLICATE);
  ASSERT_EQ(sfCheckDuplicateSmpl(bank.get(), 0), SF_OK);
  EXPECT_EQ(import(dir.file("same.wav"), "f", &s), SF_OK) << "check off";
}

// ---- faults ----

struct FaultCase {
  const char *name;
  platform::FileOp op;  // FileOp::Count: the heap
  bool stereo;
  std::uint64_t maxFaults;  // 0: every call in turn
  friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

class WavImportFaults : public WavImport, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WavImportFaults, LeaveTheBankAndTheDiskAsTheyWere) {
  const FaultCase &c = GetParam();
  SFSmpl *rom = bank.sample("rom", 0, 10, kSampleRom | kSampleMono);
  // The stereo file has 50000 frames of 24 bits, so 150000 bytes go to each data file. The mono
  // file has 70000 points of 8 bits, which widen to 140000 bytes.
  const std::string path =
      c.stereo ? wav(WavBuilder()
                         .format(1, 2, 44100, 24)
                         .data(pcmBytes(ramp(100000), 3))
                         .sampler(60, 5, 50))
               : wav(WavBuilder().format(1, 1, 44100, 8).data(pcmBytes(ramp(70000, 1), 1)));
  const std::size_t blocks = liveBlocks();
  const std::size_t fds = openDescriptors();
  SFSmpl *s = nullptr;
  auto run = [&] { return import(path, "Pad", &s); };
  int faults = 0;
  auto check = [&](bool failed, SFErr err) {
    if (failed && err == SF_OK) {
      // A failed read of the sampler chunk only loses the loop.
      ASSERT_NE(s, nullptr);
      // The stereo file's own loop starts at 5, so 8 shows that the default was taken. The pitch
      // cannot tell the two apart, because the file also says 60.
      EXPECT_EQ(s->shdr.loopStart, 8u);
      EXPECT_EQ(s->shdr.originalPitch, 60);
    }
    // Only faults that reach the caller as an error are counted; a run that succeeds in spite of
    // its fault is checked like a clean one.
    if (failed && err != SF_OK) {
      ++faults;
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(samples(), std::vector<SFSmpl *>{rom});
      EXPECT_EQ(bank->tempFiles, nullptr);
      EXPECT_TRUE(tmp.entries().empty()) << err;
      EXPECT_EQ(liveBlocks(), blocks);
    } else {
      EXPECT_EQ(err, SF_OK);
      ASSERT_NE(s, nullptr);
      // There is one data file for each channel.
      EXPECT_EQ(tmp.entries().size(), c.stereo ? 2u : 1u);
      EXPECT_EQ(readFile(s->dataFile).size(), 28u + (c.stereo ? 50000u * 3 : 70000u * 2));
      // Back to the bank as it was for the next run.
      if (s->linked != nullptr) {
        // The partner is deleted first because it is reached through s, which must still exist at
        // this point.
        ASSERT_EQ(sfSmplDelete(bank.get(), s->linked), SF_OK);
      }
      // The loop below takes the head of the list again each time, so bankTempFileDiscard has to
      // remove the entry it is given. An empty list and directory are what the checks of the next
      // faulted run expect.
      ASSERT_EQ(sfSmplDelete(bank.get(), s), SF_OK);
      while (bank->tempFiles != nullptr) bankTempFileDiscard(bank.get(), bank->tempFiles->path);
      s = nullptr;
    }
    EXPECT_EQ(openDescriptors(), fds);
  };
  if (c.op == platform::FileOp::Count) {
    heapFaultLoop(run, check);
  } else {
    // Without a limit in the row, 100000 serves as an upper bound on the faults tried.
    fileFaultLoop(c.op, run, check, c.maxFaults != 0 ? static_cast<int>(c.maxFaults) : 100000);
  }
  EXPECT_GE(faults, 1);
}

// The Close rows stop after as many faults as there are data files, 1 for mono and 2 for stereo.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavImportFaults,
    ::testing::Values(FaultCase{"Open", platform::FileOp::Open, false, 0},
                      FaultCase{"Create", platform::FileOp::Create, false, 0},
                      FaultCase{"Read", platform::FileOp::Read, false, 0},
                      FaultCase{"Seek", platform::FileOp::Seek, false, 0},
                      FaultCase{"Length", platform::FileOp::Length, false, 0},
                      FaultCase{"Write", platform::FileOp::Write, false, 0},
                      // The data file's close; the WAV file is only read.
                      FaultCase{"Close", platform::FileOp::Close, false, 1},
                      FaultCase{"Heap", platform::FileOp::Count, false, 0},
                      FaultCase{"StereoCreate", platform::FileOp::Create, true, 0},
                      FaultCase{"StereoRead", platform::FileOp::Read, true, 0},
                      FaultCase{"StereoSeek", platform::FileOp::Seek, true, 0},
                      FaultCase{"StereoWrite", platform::FileOp::Write, true, 0},
                      FaultCase{"StereoClose", platform::FileOp::Close, true, 2},
                      FaultCase{"StereoHeap", platform::FileOp::Count, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- round trip ----

struct TripCase {
  const char *name;
  bool with24;
  bool pair;
  std::uint32_t points;
  friend void PrintTo(const TripCase &c, std::ostream *os) { *os << c.name; }
};

class WavRoundTrip : public WavImport, public ::testing::WithParamInterface<TripCase> {};

TEST_P(WavRoundTrip, ExportThenImportGivesTheSamePointsLoopAndPitch) {
  const TripCase &c = GetParam();
  // The first half of the points belongs to the left or mono sample, the second half to the right
  // one.
  const auto points = signal(21, 2 * c.points);
  const SourceLayout at = writeSource(dir.file("src.sf2"), points, c.with24);
  bank.source(dir.file("src.sf2"), at.smplOffset, at.smplSize, at.sm24Offset);
  const std::uint32_t bits = c.with24 ? 24 : 16;
  SFSmpl *left = bank.sample("L", 0, c.points, c.pair ? kSampleLeft : kSampleMono, bits);
  SFSmpl *right = bank.sample("R", c.points, 2 * c.points, kSampleRight, bits);
  left->linked = c.pair ? right : nullptr;
  right->linked = left;
  for (SFSmpl *s : {left, right}) {
    // Loop bounds in the bank count from the start of the source data, so the right sample's are
    // offset by c.points. After the trip both samples start at 0 and must show 3 and c.points - 2.
    s->shdr.loopStart = s->shdr.start + 3;
    s->shdr.loopEnd = s->shdr.start + c.points - 2;
    s->shdr.originalPitch = 71;
    s->shdr.sampleRate = 32000;
  }
  const std::string out = dir.file("trip.wav");
  ASSERT_EQ(c.pair ? sfSPSmplExport2Wave(bank.get(), left, out.c_str())
                   : sfSmplExport2Wave(bank.get(), left, out.c_str()),
            SF_OK);
  // A second, empty bank takes the import, so neither names nor samples of the exporting bank can
  // affect the result.
  HandBank other;
  SFSmpl *got = nullptr;
  const std::string name = nameField("Trip");
  ASSERT_EQ(sfImportSmplWave(out.c_str(), other.get(), name.c_str(), &got), SF_OK);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->linked != nullptr, c.pair);
  std::vector<SFSmpl *> made = {got};
  if (c.pair) made.push_back(got->linked);
  for (std::size_t ch = 0; ch < made.size(); ++ch) {
    SFSmpl *s = made[ch];
    EXPECT_EQ(s->shdr.end - s->shdr.start, c.points);
    EXPECT_EQ(s->shdr.loopStart, 3u);
    EXPECT_EQ(s->shdr.loopEnd, c.points - 2);
    EXPECT_EQ(s->shdr.originalPitch, 71);
    EXPECT_EQ(s->shdr.sampleRate, 32000u);
    EXPECT_EQ(s->bitSize, bits);
    const auto bytes = readFile(s->dataFile);
    // made lists left before right, so channel ch must match its own slice of the points; swapped
    // channels would fail here.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 28, bytes.end()),
              expectedBytes({points.begin() + ch * c.points, points.begin() + (ch + 1) * c.points},
                            c.with24 ? 3 : 2));
  }
}

// Mono24Odd covers the pad byte: 33333 points are 99999 bytes, and the WAV file counts 100000. The
// import must drop the odd byte and still find 33333 points.
INSTANTIATE_TEST_SUITE_P(Cases, WavRoundTrip,
                         ::testing::Values(TripCase{"Mono16", false, false, 1000},
                                           TripCase{"Mono24Odd", true, false, 33333},
                                           TripCase{"Stereo16", false, true, 40000},
                                           TripCase{"Stereo24Odd", true, true, 1001}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
