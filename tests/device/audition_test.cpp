// Audition: the packed data of the dispatch messages, the short messages of a KORVA binding on
// the audition port and through the device table's MIDI slot, sample play and stop with their
// play record, and every code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bank_dump.h"
#include "device_fixture.h"
#include "model/records.h"
#include "sf2_builder.h"

using namespace tarvo::test;

namespace {

using Lines = std::vector<std::string>;

// Point i holds i * 7 - 300, so the data rises from -300 and no two neighbours are equal:
// ramp(300) ends at 299 * 7 - 300 = 1793. The sum is formed in std::size_t and wraps for small i;
// the cast to int16_t brings back the negative value.
std::vector<int16_t> ramp(std::size_t n) {
  std::vector<int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * 7 - 300);
  return v;
}

// How the device is bound.
enum class Binding { KorvaPort, KorvaSlot, Dispatch };

const char *bindingName(Binding how) {
  switch (how) {
    case Binding::KorvaPort:
      return "KorvaPort";
    case Binding::KorvaSlot:
      return "KorvaSlot";
    case Binding::Dispatch:
      return "Dispatch";
  }
  return "?";
}
// GoogleTest finds PrintTo by argument lookup and uses it in failure messages, so it has to stay
// in the namespace of the type it prints.
void PrintTo(Binding how, std::ostream *os) { *os << bindingName(how); }

// The granted interface number decides the path of the notes. With 0x80000 alone the binding has
// to open a MIDI port itself; with 0x80002 the short messages go through the device table. Both
// texts also grant 0x10001, the enumeration interface that is asked for first.
const char *kKorvaPortConfig = "grant 0x10001 0x80000\ndevice\n";
const char *kKorvaSlotConfig = "grant 0x10001 0x80002\ndevice\n";

// Each test gets a fresh bank, opened and loaded but not yet bound, so that a test can check the
// unbound codes first and then choose its binding with bind(). S and T can be transferred, Empty
// has no points, and Rom lies in the device's ROM and is never sent.
class Audition : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Sf2Builder b;
    const int s = b.sample("S", ramp(300)).loop(20, 280).pitch(60);
    b.sample("T", ramp(120)).pitch(64);
    b.sample("Empty", {});
    const int rom = b.romSample("Rom", 1000, 3000).loop(1100, 2900).pitch(57);
    const int i = b.instrument("I").zone().sampleId(s);
    const int ir = b.instrument("IRom").zone().sampleId(rom);
    b.preset("P", 0, 0).zone().instrumentId(i);
    b.preset("PR", 0, 1).zone().instrumentId(ir);
    // The ROM name the bank asks for. It has to equal the name the dispatch substitute reports, or
    // the ROM sample would be refused with SF_ERR_DRV_ROM.
    b.infoChunk("irom", {'1', 'M', 'G', 'M', 0, 0});
    const std::string path = dir.file("bank.sf2");
    b.write(path);
    ASSERT_EQ(sfOpen(path.c_str(), &bank), SF_OK);
    ASSERT_EQ(sfLoadFile(bank), SF_OK);
  }
  void TearDown() override {
    // Some tests never bind or expect the binding to be absent, and sfDrvEnd without a binding
    // would report SF_ERR_DRV_NOTSTARTED. The device is ended while the bank handle is still
    // valid, since sfDrvEnd receives it; only then is the bank released.
    if (bound()) {
      EXPECT_EQ(sfDrvEnd(bank), SF_OK);
    }
    EXPECT_EQ(sfRelease(bank), SF_OK);
    DeviceTest::TearDown();
  }
  // The q5530 text reaches the manager in the Dispatch case only; the KORVA cases ignore it. A
  // fatal assertion in here returns from bind() alone, so the calling test would run on.
  void bind(Binding how, const std::string &q5530 = "device\n") {
    switch (how) {
      case Binding::KorvaPort:
        // The matching port is deliberately the second one, so its index 1 shows up in each
        // expected "msg 1" line and a wrong choice of port 0 would be noticed.
        ports({"Other", "Tarvo Synth MIDI"});
        managers(kKorva, kKorvaPortConfig);
        break;
      case Binding::KorvaSlot:
        managers(kKorva, kKorvaSlotConfig);
        break;
      case Binding::Dispatch:
        managers(kQ5530, "", "", q5530);
        break;
    }
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
    // Both records are emptied after the start, because binding itself makes manager calls and, on
    // a port, opens it and sends bank select and program. What the tests compare is then only what
    // their own calls cause.
    clearLog();
    tarvo::platform::midiTestEventsClear();
  }
  SFSmpl *sample(const char *name) {
    // A linear walk of the bank's sample list. The comparison stops at 20 characters because a
    // SoundFont sample name fills a field of 20 bytes and need not be relied on to end in a zero.
    // The pointer belongs to the bank and is null if no name matches.
    for (SFSmpl *s = bank->smpls; s != nullptr; s = s->next) {
      if (std::strncmp(s->shdr.name, name, 20) == 0) return s;
    }
    return nullptr;
  }
  // What reached the device since binding: the MIDI events of the audition port, or the
  // manager's record of calls.
  Lines sent(Binding how) const { return how == Binding::KorvaPort ? midi() : log(); }
  // The image the KORVA substitute accepted last.
  std::vector<unsigned char> image() { return lastImage("KORVA32.so"); }
  SFBankHandle bank = nullptr;
};

// ---- notes, controllers, pitch bend, pressure: the exact messages -------------------------

enum class Op { NoteOn, NoteOff, Controller, Bend, Pressure, BendWide };

// Maps an operation to one call with fixed arguments, so the same call can be compared across all
// three bindings.
SFErr run(Op op) {
  switch (op) {
    case Op::NoteOn:
      return sfDrvNoteON(60, 100);
    case Op::NoteOff:
      return sfDrvNoteOFF(60);
    case Op::Controller:
      return sfDrvSetController(7, 100);
    case Op::Bend:
      return sfDrvPitchBend(0, 64);
    case Op::Pressure:
      return sfDrvChnPressure(90);
    case Op::BendWide:
      return sfDrvPitchBend(200, 300);  // not range checked; the low bytes go on the wire
  }
  // Reached only by a value outside the enumeration; each case above returns.
  return SF_ERR_FAILED;
}

struct MessageCase {
  const char *name;
  Binding binding;
  Op op;
  Lines expected;
};
void PrintTo(const MessageCase &c, std::ostream *os) { *os << c.name; }

class Messages : public Audition, public ::testing::WithParamInterface<MessageCase> {};

// The whole list is compared, so an extra, missing or reordered message fails as surely as a wrong
// byte.
TEST_P(Messages, ExactBytesInOrder) {
  const MessageCase &c = GetParam();
  bind(c.binding);
  EXPECT_EQ(run(c.op), SF_OK);
  EXPECT_EQ(sent(c.binding), c.expected);
}

// A short message holds the status in its low byte, then the two data bytes: note 60 (0x3C) with
// velocity 100 (0x64) is 0x643C90. A KORVA note-on is preceded by bank select 126 and program 0,
// and a note-off is a note-on with velocity 0, hence 0x3C90. The dispatch calls pack 16-bit halves
// instead, first argument low. The wide bend shows the difference: 200 is 0xC8 and 300 is 0x12C,
// which gives 0x2CC8E0 on the wire, cut to the low byte, but 0x12C00C8 in the dispatch call.
const MessageCase kMessageCases[] = {
    {"KorvaPortNoteOn",
     Binding::KorvaPort,
     Op::NoteOn,
     {"msg 1 0x7E00B0", "msg 1 0xC0", "msg 1 0x643C90"}},
    {"KorvaPortNoteOff", Binding::KorvaPort, Op::NoteOff, {"msg 1 0x3C90"}},
    {"KorvaPortController", Binding::KorvaPort, Op::Controller, {"msg 1 0x6407B0"}},
    {"KorvaPortPitchBend", Binding::KorvaPort, Op::Bend, {"msg 1 0x4000E0"}},
    {"KorvaPortPressure", Binding::KorvaPort, Op::Pressure, {"msg 1 0x5AD0"}},
    {"KorvaPortWideBend", Binding::KorvaPort, Op::BendWide, {"msg 1 0x2CC8E0"}},
    {"KorvaSlotNoteOn",
     Binding::KorvaSlot,
     Op::NoteOn,
     {"KORVA dev.midiShortMsg(256,0x7E00B0) = 0", "KORVA dev.midiShortMsg(256,0xC0) = 0",
      "KORVA dev.midiShortMsg(256,0x643C90) = 0"}},
    {"KorvaSlotNoteOff",
     Binding::KorvaSlot,
     Op::NoteOff,
     {"KORVA dev.midiShortMsg(256,0x3C90) = 0"}},
    {"KorvaSlotController",
     Binding::KorvaSlot,
     Op::Controller,
     {"KORVA dev.midiShortMsg(256,0x6407B0) = 0"}},
    {"KorvaSlotPitchBend",
     Binding::KorvaSlot,
     Op::Bend,
     {"KORVA dev.midiShortMsg(256,0x4000E0) = 0"}},
    {"KorvaSlotPressure",
     Binding::KorvaSlot,
     Op::Pressure,
     {"KORVA dev.midiShortMsg(256,0x5AD0) = 0"}},
    {"DispatchNoteOn", Binding::Dispatch, Op::NoteOn, {"Q5530 NOTE_ON(20480,0x64003C) = 0"}},
    {"DispatchNoteOff", Binding::Dispatch, Op::NoteOff, {"Q5530 NOTE_OFF(20480,0x3C) = 0"}},
    {"DispatchController",
     Binding::Dispatch,
     Op::Controller,
     {"Q5530 CONTROLLER(20480,0x640007) = 0"}},
    {"DispatchPitchBend", Binding::Dispatch, Op::Bend, {"Q5530 PITCH_BEND(20480,0x400000) = 0"}},
    {"DispatchPressure", Binding::Dispatch, Op::Pressure, {"Q5530 CHN_PRESSURE(20480,0x5A) = 0"}},
    {"DispatchWideBend",
     Binding::Dispatch,
     Op::BendWide,
     {"Q5530 PITCH_BEND(20480,0x12C00C8) = 0"}},
};

INSTANTIATE_TEST_SUITE_P(Audition, Messages, ::testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- codes of the MIDI operations --------------------------------------------------------

struct CodeCase {
  const char *name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  SFErr (*op)();
  const char *refusal;  // the dispatch call made to fail, or null: out of range
  SFErr expected;
};
void PrintTo(const CodeCase &c, std::ostream *os) { *os << c.name; }

class MidiCodes : public Audition, public ::testing::WithParamInterface<CodeCase> {};

// Each case runs twice. Unbound, even arguments out of range give SF_ERR_DRV_NOTSTARTED, so the
// binding is checked before the range. Bound, the call gives its own code, and either nothing is
// sent or exactly the one refused call is logged.
TEST_P(MidiCodes, CodeAndNothingElseSent) {
  const CodeCase &c = GetParam();
  EXPECT_EQ(c.op(), SF_ERR_DRV_NOTSTARTED) << "unbound";
  if (c.refusal == nullptr) {
    bind(Binding::KorvaPort);
    EXPECT_EQ(c.op(), c.expected);
    EXPECT_TRUE(midi().empty());
    return;
  }
  // The fail line makes the named dispatch call answer 9. The expected codes are the library's own
  // for each operation, so the manager's 9 must not come through.
  bind(Binding::Dispatch, std::string("fail ") + c.refusal + " 9\ndevice\n");
  EXPECT_EQ(c.op(), c.expected);
  ASSERT_EQ(log().size(), 1u);
  // Compares the start of the line only, since the arguments differ by case; 6 is the length of
  // "Q5530 ", so for NOTE_ON the first 13 characters are checked.
  EXPECT_EQ(log()[0].substr(0, 6 + std::strlen(c.refusal)), std::string("Q5530 ") + c.refusal);
}

// The range rows mostly use 128, the first value that does not fit a MIDI data byte. A bad
// velocity shares the code of a bad note, and a bad controller value that of a bad controller
// number.
const CodeCase kCodeCases[] = {
    {"VelocityAbove127", [] { return sfDrvNoteON(60, 128); }, nullptr, SF_ERR_DRV_BADNOTE},
    {"NoteOnAbove127", [] { return sfDrvNoteON(128, 1); }, nullptr, SF_ERR_DRV_BADNOTE},
    {"NoteOffAbove127", [] { return sfDrvNoteOFF(200); }, nullptr, SF_ERR_DRV_BADNOTE},
    {"ControllerAbove127", [] { return sfDrvSetController(128, 0); }, nullptr, SF_ERR_DRV_BADCTRL},
    {"ValueAbove127", [] { return sfDrvSetController(1, 128); }, nullptr, SF_ERR_DRV_BADCTRL},
    {"NoteOnRefused", [] { return sfDrvNoteON(60, 1); }, "NOTE_ON", SF_ERR_DRV_NOTEON},
    {"NoteOffRefused", [] { return sfDrvNoteOFF(60); }, "NOTE_OFF", SF_ERR_DRV_NOTEOFF},
    {"ControllerRefused", [] { return sfDrvSetController(1, 2); }, "CONTROLLER", SF_ERR_DRV_CTRL},
    {"PitchBendRefused", [] { return sfDrvPitchBend(0, 64); }, "PITCH_BEND", SF_ERR_DRV_PITCHBEND},
    {"PressureRefused", [] { return sfDrvChnPressure(3); }, "CHN_PRESSURE", SF_ERR_DRV_CHNPRESS},
};

INSTANTIATE_TEST_SUITE_P(Audition, MidiCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- sample play and stop ------------------------------------------------------------------

// "PLAY_SAMPLE(handle,kind,sample,pitch,romStart,romEnd,loopStart,loopEnd)".
std::string playLine(const char *kind, int32_t sampleHandle, int pitch, unsigned romStart,
                     unsigned romEnd, unsigned loopStart, unsigned loopEnd, int answer = 0) {
  // The handle is printed as unsigned, so -1, the handle of a sample not transferred, reads
  // 4294967295, while the pitch keeps its sign. The kind is passed as text: 0x0 plays a
  // transferred sample, 0x1 a ROM sample, and 0xFFFFFFFF stops.
  return "Q5530 PLAY_SAMPLE(20480," + std::string(kind) + "," +
         std::to_string(static_cast<uint32_t>(sampleHandle)) + "," + std::to_string(pitch) + "," +
         std::to_string(romStart) + "," + std::to_string(romEnd) + "," + std::to_string(loopStart) +
         "," + std::to_string(loopEnd) + ") = " + std::to_string(answer);
}

struct LoopCase {
  const char *name;
  uint32_t loopStart, loopEnd;
  SFErr expected;
};
void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.name; }

class PlayLoops : public Audition, public ::testing::WithParamInterface<LoopCase> {};

// Follows one play from the loop check through transfer and play to the stop. The loop is checked
// before anything is allocated for good or sent, so a refused loop leaves the log empty and the
// number of live blocks unchanged.
TEST_P(PlayLoops, RamSampleInDispatchBinding) {
  const LoopCase &c = GetParam();
  bind(Binding::Dispatch);
  SFSmpl *s = sample("S");
  const std::size_t blocks = liveBlocks();
  // Starts as a non-null value so that the null expected after a refusal proves that the call
  // wrote the handle.
  SFPlayHandle play = reinterpret_cast<SFPlayHandle>(1);
  EXPECT_EQ(sfDrvPlaySmpl(bank, s, c.loopStart, c.loopEnd, 250, &play), c.expected);
  if (c.expected != SF_OK) {
    EXPECT_EQ(play, nullptr);
    EXPECT_TRUE(log().empty()) << "nothing is sent";
    EXPECT_EQ(liveBlocks(), blocks);
    return;
  }
  ASSERT_NE(play, nullptr);
  // Transferred first (one chunk of 300 points), then the record.
  const Lines l = log();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "Q5530 LOAD_SAMPLE(20480,634) = 0");
  EXPECT_EQ(l[1], playLine("0x0", s->devHandle, 250, 0, 0, c.loopStart, c.loopEnd));
  clearLog();
  EXPECT_EQ(sfDrvStopPlaySmpl(s, play), SF_OK);
  // The stop sends the same record again with only the kind changed, which is why the record has
  // to live from play to stop.
  EXPECT_EQ(log(), Lines{playLine("0xFFFFFFFF", s->devHandle, 250, 0, 0, c.loopStart, c.loopEnd)});
  EXPECT_EQ(liveBlocks(), blocks) << "the record is freed";
}

// A loop needs at least 32 points: 131 - 100 = 31 is refused and 132 - 100 = 32 passes, while 0
// and 0 together mean no loop. The other rows guard the unsigned arithmetic. Reversed would wrap
// to a huge length if subtracted unchecked, and for StartNearTop, start + 32 wraps to 0x10, so a
// test of the form end >= start + 32 would accept a loop of 15 points.
const LoopCase kLoopCases[] = {
    {"Loop31Points", 100, 131, SF_ERR_SMPL_POINTS},
    {"Loop32Points", 100, 132, SF_OK},
    {"NoLoop", 0, 0, SF_OK},
    {"Reversed", 132, 100, SF_ERR_SMPL_POINTS},
    {"EndOnly", 0, 10, SF_ERR_SMPL_POINTS},
    {"StartNearTop", 0xFFFFFFF0, 0xFFFFFFFF, SF_ERR_SMPL_POINTS},
};

INSTANTIATE_TEST_SUITE_P(Audition, PlayLoops, ::testing::ValuesIn(kLoopCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Stopping a sample leaves it in the device with its handle, so the second play logs the play call
// alone, with no LOAD_SAMPLE before it. The negative pitch also shows that the offset is passed
// signed.
TEST_F(Audition, SampleAlreadyInDeviceIsNotSentAgain) {
  bind(Binding::Dispatch);
  SFSmpl *s = sample("S");
  SFPlayHandle first = nullptr, second = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 0, 0, 0, &first), SF_OK);
  ASSERT_EQ(sfDrvStopPlaySmpl(s, first), SF_OK);
  clearLog();
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 0, 0, -300, &second), SF_OK);
  EXPECT_EQ(log(), Lines{playLine("0x0", s->devHandle, -300, 0, 0, 0, 0)});
  EXPECT_EQ(sfDrvStopPlaySmpl(s, second), SF_OK);
}

// A ROM sample is addressed by its start and end points, 1000 and 3000, and not by a handle, so
// the play record carries -1 as its sample.
TEST_F(Audition, RomSampleWithTheDevicesRom) {
  bind(Binding::Dispatch);  // the substitute's ROM is 1MGM, as the bank's irom
  SFSmpl *rom = sample("Rom");
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, rom, 0, 0, 100, &play), SF_OK);
  // The ROM check asks for the device's ROM name; no transfer, no loop.
  EXPECT_EQ(log(),
            (Lines{"Q5530 GET_CAPS(20480,0) = 0", playLine("0x1", -1, 100, 1000, 3000, 0, 0)}));
  ASSERT_EQ(sfDrvStopPlaySmpl(rom, play), SF_OK);
  clearLog();
  // Given loop points (any but 0 and 0) play the sample's own loop.
  ASSERT_EQ(sfDrvPlaySmpl(bank, rom, 5, 6, 0, &play), SF_OK);
  EXPECT_EQ(log().back(), playLine("0x1", -1, 0, 1000, 3000, 1100, 2900));
  ASSERT_EQ(sfDrvStopPlaySmpl(rom, play), SF_OK);
}

// The device reports the ROM 2GS0 while the bank names 1MGM, so the points would address other
// data and the play is refused.
TEST_F(Audition, RomSampleOfAnotherRomIs52) {
  bind(Binding::Dispatch, "device\nrom 2GS0 1\n");
  SFPlayHandle play = nullptr;
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("Rom"), 0, 0, 0, &play), SF_ERR_DRV_ROM);
  EXPECT_EQ(play, nullptr);
}

// The refusal comes before the note would be set up: not even the bank select reaches the port.
TEST_F(Audition, RomSampleInKorvaBindingIs52) {
  bind(Binding::KorvaPort);
  SFPlayHandle play = nullptr;
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("Rom"), 0, 0, 0, &play), SF_ERR_DRV_ROM);
  EXPECT_TRUE(midi().empty());
}

// The binding is checked first, then the sample. Even the earliest refusal sets the play handle to
// null, and the stop that follows reports the absent binding rather than the null handle.
TEST_F(Audition, NotFoundAndNotBound) {
  SFPlayHandle play = reinterpret_cast<SFPlayHandle>(1);
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("S"), 0, 0, 0, &play), SF_ERR_DRV_NOTSTARTED);
  EXPECT_EQ(play, nullptr);
  EXPECT_EQ(sfDrvStopPlaySmpl(sample("S"), play), SF_ERR_DRV_NOTSTARTED);
  bind(Binding::Dispatch);
  // It has points and no device handle, just like a bank sample not yet transferred, so the one
  // reason left to refuse it is that it is not in the bank's list.
  SFSmpl stranger{};
  stranger.devHandle = -1;
  stranger.shdr.end = 10;
  EXPECT_EQ(sfDrvPlaySmpl(bank, &stranger, 0, 0, 0, &play), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("Empty"), 0, 0, 0, &play), SF_ERR_SMPL_NOT_FOUND);
  EXPECT_EQ(play, nullptr);
  EXPECT_TRUE(log().empty());
}

struct RefusalCase {
  const char *name;
  // What the manager answers to PLAY_SAMPLE; 0 would be success.
  unsigned answer;
  SFErr expected;
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class PlayRefused : public Audition, public ::testing::WithParamInterface<RefusalCase> {};

// By the time the play is refused the sample has been transferred and the record allocated. The
// record must be freed here, because the caller gets a null handle and could not free it.
TEST_P(PlayRefused, RecordFreedAndHandleNull) {
  const RefusalCase &c = GetParam();
  bind(Binding::Dispatch, "fail PLAY_SAMPLE " + std::to_string(c.answer) + "\ndevice\n");
  const std::size_t blocks = liveBlocks();
  SFPlayHandle play = reinterpret_cast<SFPlayHandle>(1);
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("S"), 0, 0, 0, &play), c.expected);
  EXPECT_EQ(play, nullptr);
  EXPECT_EQ(liveBlocks(), blocks);
}

// Only 32777 has a code of its own. Its neighbour 32778 falls to the general play error, so the
// mapping is an exact match and not a range.
const RefusalCase kRefusalCases[] = {
    {"NotSupported", 32777, SF_ERR_DRV_NOTSUPPORTED},
    {"NoRoomAnswer", 32778, SF_ERR_DRV_PLAY},
    {"Other", 5, SF_ERR_DRV_PLAY},
};

INSTANTIATE_TEST_SUITE_P(Audition, PlayRefused, ::testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The transfer error comes back as it is instead of as a play error, and the sample keeps the
// handle -1, so it does not pass for one already in the device.
TEST_F(Audition, TransferFailureIsReturned) {
  bind(Binding::Dispatch, "device\nmemory 100\n");  // 300 points never fit
  SFPlayHandle play = nullptr;
  const std::size_t blocks = liveBlocks();
  EXPECT_EQ(sfDrvPlaySmpl(bank, sample("S"), 0, 0, 0, &play), SF_ERR_DRV_NOROOM);
  EXPECT_EQ(play, nullptr);
  EXPECT_EQ(liveBlocks(), blocks);
  EXPECT_EQ(sample("S")->devHandle, -1);
}

// The record remembers the sample it was made for, and stop compares the two before it sends or
// frees anything. A null handle gives the same code as a foreign one.
TEST_F(Audition, StopWithAnotherSamplesHandleIs656) {
  bind(Binding::Dispatch);
  SFSmpl *s = sample("S");
  SFSmpl *t = sample("T");
  SFPlayHandle ps = nullptr, pt = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 0, 0, 0, &ps), SF_OK);
  ASSERT_EQ(sfDrvPlaySmpl(bank, t, 0, 0, 0, &pt), SF_OK);
  clearLog();
  EXPECT_EQ(sfDrvStopPlaySmpl(s, pt), SF_ERR_DRV_PLAYREC);
  EXPECT_EQ(sfDrvStopPlaySmpl(t, ps), SF_ERR_DRV_PLAYREC);
  EXPECT_EQ(sfDrvStopPlaySmpl(s, nullptr), SF_ERR_DRV_PLAYREC);
  EXPECT_TRUE(log().empty());
  // Both records are intact and stop their own samples.
  EXPECT_EQ(sfDrvStopPlaySmpl(s, ps), SF_OK);
  EXPECT_EQ(sfDrvStopPlaySmpl(t, pt), SF_OK);
  EXPECT_EQ(log(), (Lines{playLine("0xFFFFFFFF", s->devHandle, 0, 0, 0, 0, 0),
                          playLine("0xFFFFFFFF", t->devHandle, 0, 0, 0, 0, 0)}));
}

// The handle belongs to S, so it would also fail the record check; the code shows that stop looks
// at the sample's device handle first.
TEST_F(Audition, StopOfSampleNotInDeviceIs604) {
  bind(Binding::Dispatch);
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, sample("S"), 0, 0, 0, &play), SF_OK);
  EXPECT_EQ(sample("T")->devHandle, -1);
  EXPECT_EQ(sfDrvStopPlaySmpl(sample("T"), play), SF_ERR_SMPL_NOT_IN_DEVICE);
  EXPECT_EQ(sfDrvStopPlaySmpl(sample("S"), play), SF_OK);
}

// If the device refuses the stop, the sample may still sound, so the record is kept and the same
// handle can be used again. The injected failure hits one call only, and the second stop then
// frees exactly one block.
TEST_F(Audition, RefusedStopKeepsTheRecord) {
  bind(Binding::Dispatch);
  SFSmpl *s = sample("S");
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 0, 0, 0, &play), SF_OK);
  const std::size_t blocks = liveBlocks();
  tarvo::device::managerCallFailAt(1);
  EXPECT_EQ(sfDrvStopPlaySmpl(s, play), SF_ERR_DRV_STOPPLAY);
  EXPECT_EQ(liveBlocks(), blocks);
  EXPECT_EQ(sfDrvStopPlaySmpl(s, play), SF_OK);
  EXPECT_EQ(liveBlocks(), blocks - 1);
}

// ---- KORVA binding: the one-split download and the played note ---------------------------

struct NoteCase {
  const char *name;
  // The pitch offset in cents; 100 make a semitone.
  int32_t offset;
  uint32_t note;
};
void PrintTo(const NoteCase &c, std::ostream *os) { *os << c.name; }

class KorvaPlayNote : public Audition, public ::testing::WithParamInterface<NoteCase> {};

// In a KORVA binding the sample is played as a note, so the pitch offset can only select a key.
// The same key has to be released on stop, which means that the record has to carry it.
TEST_P(KorvaPlayNote, OriginalPitchPlusWholeSemitones) {
  const NoteCase &c = GetParam();
  bind(Binding::KorvaPort);
  SFSmpl *s = sample("S");
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 0, 0, c.offset, &play), SF_OK);
  const auto hex = [](uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return std::string(b);
  };
  // The shift binds tighter than the bitwise or, so the note lands in the second byte: note 72
  // (0x48) gives 0x7F4890 with velocity 127, and the stop sends 0x4890, the same key with velocity
  // 0.
  EXPECT_EQ(midi(),
            (Lines{"msg 1 0x7E00B0", "msg 1 0xC0", "msg 1 " + hex(0x7F0090 | c.note << 8)}));
  tarvo::platform::midiTestEventsClear();
  ASSERT_EQ(sfDrvStopPlaySmpl(s, play), SF_OK);
  EXPECT_EQ(midi(), Lines{"msg 1 " + hex(0x90 | c.note << 8)});
}

// The key is 60 plus the cents divided by 100, cut toward zero: 1250 gives 72, and -1250 gives 48
// where rounding down would give 47. A key outside 0 to 127 becomes 127 at either end: 7000 leads
// to 130 and -6100 to -1, and both play 127. The rows for -6000 and 6700 hit 0 and 127 exactly.
const NoteCase kNoteCases[] = {
    {"Unmoved", 0, 60},           {"Up1250Cents", 1250, 72},  {"Up99Cents", 99, 60},
    {"Down1250Cents", -1250, 48}, {"Up7000Cents", 7000, 127}, {"Down6100Cents", -6100, 127},
    {"Down6000Cents", -6000, 0},  {"Up6700Cents", 6700, 127},
};

INSTANTIATE_TEST_SUITE_P(Audition, KorvaPlayNote, ::testing::ValuesIn(kNoteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The one-split instrument sent for a looped play: sampleModes 1 and the given loop as offsets
// from the sample's first point; afterwards the bank is as it was.
TEST_F(Audition, KorvaLoopedPlayDownloadsTheSplit) {
  bind(Binding::KorvaSlot);
  SFSmpl *s = sample("S");
  const std::string before = dumpBank(bank);
  const std::size_t blocks = liveBlocks();
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, s, 100, 132, 0, &play), SF_OK);
  // Compared while the sample is still playing, so the temporary instrument must be gone from the
  // bank when the play call returns and not only after the stop.
  EXPECT_EQ(dumpBank(bank), before);
  const Lines l = log();
  // The transfer and the download come first and vary in length, so the three note messages are
  // counted from the end.
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[l.size() - 3], "KORVA dev.midiShortMsg(256,0x7E00B0) = 0");
  EXPECT_EQ(l[l.size() - 2], "KORVA dev.midiShortMsg(256,0xC0) = 0");
  EXPECT_EQ(l[l.size() - 1], "KORVA dev.midiShortMsg(256,0x7F3C90) = 0");
  const std::vector<unsigned char> img = image();
  // Walks the chunks after the first 16 bytes, each with a 4-byte id, a little-endian size and its
  // data. It steps by 8 + n without a pad byte and reads three size bytes, enough for images under
  // 16 MiB. An absent id gives an empty vector, which fails the comparisons below.
  auto find = [&](const char *id) {
    for (std::size_t pos = 16; pos + 8 <= img.size();) {
      const uint32_t n = img[pos + 4] | img[pos + 5] << 8 | img[pos + 6] << 16;
      if (std::memcmp(&img[pos], id, 4) == 0)
        return std::vector<unsigned char>(img.begin() + pos + 8, img.begin() + pos + 8 + n);
      pos += 8 + n;
    }
    return std::vector<unsigned char>{};
  };
  // Three records of 4 bytes: generator 54 (sampleModes) with 1, generator 53 (sampleID) with 0,
  // and the terminal record of zeros. In SoundFont data sampleID closes the list of a zone, so the
  // mode has to stand before it.
  EXPECT_EQ(find("igen"), (std::vector<unsigned char>{54, 0, 1, 0, 53, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<unsigned char> shdr = find("shdr");
  // A SoundFont sample header takes 46 bytes; the second one is the terminal record.
  ASSERT_EQ(shdr.size(), 2u * 46);
  auto u32 = [&](std::size_t at) {
    // The top byte is widened before the shift, since shifting a set high bit into an int would
    // disturb the sign.
    return shdr[at] | shdr[at + 1] << 8 | shdr[at + 2] << 16 |
           static_cast<uint32_t>(shdr[at + 3]) << 24;
  };
  // The start field, after the 20 bytes of name, carries the device handle instead of a position.
  // End and loop then count from the sample's first point: 300, 100 and 132.
  EXPECT_EQ(u32(20), static_cast<uint32_t>(s->devHandle));
  EXPECT_EQ(u32(24), 300u);
  EXPECT_EQ(u32(28), 100u);
  EXPECT_EQ(u32(32), 132u);
  ASSERT_EQ(sfDrvStopPlaySmpl(s, play), SF_OK);
  EXPECT_EQ(log().back(), "KORVA dev.midiShortMsg(256,0x3C90) = 0");
  EXPECT_EQ(liveBlocks(), blocks);
}

TEST_F(Audition, KorvaUnloopedPlayKeepsTheSamplesOwnPointsAndNoMode) {
  bind(Binding::KorvaSlot);
  SFPlayHandle play = nullptr;
  ASSERT_EQ(sfDrvPlaySmpl(bank, sample("S"), 0, 0, 0, &play), SF_OK);
  const std::vector<unsigned char> img = image();
  ASSERT_FALSE(img.empty());
  // igen holds only the sampleID generator (and the terminal record).
  const std::string text(img.begin(), img.end());
  const std::size_t igen = text.find("igen");
  ASSERT_NE(igen, std::string::npos);
  // The byte after the id is the low byte of the chunk size: 8 bytes are two records of 4. The
  // data begins at igen + 8 with generator 53, so no sampleModes record precedes it.
  EXPECT_EQ(img[igen + 4], 8);
  EXPECT_EQ(img[igen + 8], 53);
  ASSERT_EQ(sfDrvStopPlaySmpl(sample("S"), play), SF_OK);
}

// Every allocation of a play failing, in both kinds of binding: the record (and in a KORVA
// binding the split's generator) gives 11; a failed transfer buffer is made good by the retry,
// and a failing download inside a KORVA play is not read. Nothing leaks, the bank is unchanged.
class PlayFaults : public Audition, public ::testing::WithParamInterface<Binding> {};

// The two lambdas share blocks and sawNomem: the first performs one play with an allocation
// failing, the second judges the outcome and compares the heap and the bank with the state before
// that play.
TEST_P(PlayFaults, ElevenOrPlayedAndNothingLeaks) {
  bind(GetParam());
  SFSmpl *s = sample("S");
  const std::string before = dumpBank(bank);
  std::size_t blocks = 0;
  bool sawNomem = false;
  heapFaultLoop(
      [&] {
        EXPECT_EQ(sfDrvClearDRAM(bank), SF_OK);  // the sample is transferred every time
        // Counted after the clear, so that whatever the clear frees or keeps is not taken for a
        // leak of the play.
        blocks = liveBlocks();
        SFPlayHandle play = nullptr;
        const SFErr err = sfDrvPlaySmpl(bank, s, 100, 200, 0, &play);
        if (err == SF_OK) {
          EXPECT_EQ(sfDrvStopPlaySmpl(s, play), SF_OK);
        } else {
          EXPECT_EQ(play, nullptr);
        }
        return err;
      },
      [&](bool failed, SFErr err) {
        if (failed) {
          EXPECT_TRUE(err == SF_OK || err == SF_ERR_NOMEM) << err;
          sawNomem = sawNomem || err == SF_ERR_NOMEM;
        } else {
          EXPECT_EQ(err, SF_OK);
        }
        EXPECT_EQ(dumpBank(bank), before);
        EXPECT_EQ(liveBlocks(), blocks);
      });
  // Without this the loop would also pass if no failing allocation ever reached the caller.
  EXPECT_TRUE(sawNomem);
}

// One binding that sends a play record and one that downloads a split, as the two allocate
// differently.
INSTANTIATE_TEST_SUITE_P(Audition, PlayFaults,
                         ::testing::Values(Binding::Dispatch, Binding::KorvaSlot),
                         [](const auto &info) { return std::string(bindingName(info.param)); });

}  // namespace
