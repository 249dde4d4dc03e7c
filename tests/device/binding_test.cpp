// Binding a device: one row per case of the managers' configurations, each checking the code,
// the binding afterwards, and the exact manager calls and MIDI messages.
#include <string>
#include <vector>

#include "device_fixture.h"

using namespace tarvo::test;

namespace {

using Lines = std::vector<std::string>;

// One row of the table: the configuration to set up, the start to make, and everything that must
// be observable afterwards. The lists are compared in full, so a new manager call in the start
// sequence has to be added to each row it affects.
struct BindCase {
  const char *name;
  // A bit mask of the managers that are present, such as kZor | kQ5530; 0 leaves the system
  // without a manager.
  unsigned managers;
  const char *korva;
  const char *zor;
  const char *q5530;
  std::vector<const char *> ports;
  bool countFirst;  // sfDrvGetNumDev before binding
  uint16_t devNum;
  SFErr code;
  bool bound;
  // What sfDrvGetCurDevNum reports after the start. A refused start does not take over the number
  // asked for: the row that asks for device 4 still expects 0.
  uint16_t devNumAfter;
  Lines calls;  // the manager calls made by sfDrvStartDev
  Lines midi;
};

void PrintTo(const BindCase &c, std::ostream *os) { *os << c.name; }

class Binding : public DeviceTest, public ::testing::WithParamInterface<BindCase> {};

// Sets up the managers and ports, starts the device and then compares code, calls, messages,
// number and state. The checks after the start are not fatal, so one run of a row shows all its
// differences.
TEST_P(Binding, CodeStateCallsAndMessages) {
  const BindCase &c = GetParam();
  managers(c.managers, c.korva, c.zor, c.q5530);
  ports(c.ports);
  // Counting tells the engine how many devices zorman32 has, and that count decides which manager
  // a number belongs to. The result is ignored because only this side effect matters to the row.
  if (c.countFirst) {
    uint16_t count = 0;
    (void)sfDrvGetNumDev(&count);
  }
  // Drops the calls of the count, so the row lists those of sfDrvStartDev alone.
  clearLog();
  EXPECT_EQ(sfDrvStartDev(c.devNum), c.code);
  EXPECT_EQ(log(), c.calls);
  EXPECT_EQ(midi(), c.midi);
  // 99 is used by no row, so a call that returned SF_OK without writing the number would be
  // noticed.
  uint16_t devNum = 99;
  EXPECT_EQ(sfDrvGetCurDevNum(&devNum), SF_OK);
  EXPECT_EQ(devNum, c.devNumAfter);
  EXPECT_EQ(bound(), c.bound);
}

// Grants the device table at version 0x80001 but at no higher one, so a start asks for 0x80003 and
// 0x80002 in vain first. The device name is what the names of the MIDI ports are searched for.
const char kKorvaV1[] = "grant 0x10001 0x80001\ndevice\nname Tarvo Synth\n";
// The lowest version of the device table that is asked for: all four are queried before the start
// goes on.
const char kKorvaV0[] = "grant 0x10001 0x80000\ndevice\nname Tarvo Synth\n";
// The KORVA device is only a front here: the serving line names the library that handles it, and
// the device name has to be found again among that library's own devices.
const char kServedByZor[] = "device\nname Zed Synth\nserving zorman32.dll ZORManager\n";
// The counterpart to the text above, with the same device name, so that the two are matched.
const char kZedSynth[] = "device\nname Zed Synth\nidentity 0x77\n";

// The calls that number a KORVA32 with one device of its own, within sfDrvStart.
Lines korvaStartOne() {
  // The first info(0) belongs to numbering the devices. The second is made only when the number
  // asked for exists, to read the chosen device, so rows that fail on the number list the calls
  // without it.
  return {"KORVA load",
          "KORVA query(0x10001) = 0",
          "KORVA query(0x10001) = 0",
          "KORVA enum.count() = 0",
          "KORVA enum.info(0) = 0",
          "KORVA enum.info(0) = 0"};
}
// The first list is taken by value and extended, so a row can add its own calls to the common
// start without changing it for others.
Lines plus(Lines a, const Lines &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The rows show a descending search: 0x80003, 0x80002, 0x80001 and 0x80000 are queried until one
// answers 0, and an answer of 1 moves on to the next. Whatever a failed start has acquired is
// given back in reverse order, so without an audition port the device is detached and then KORVA32
// unloaded. In the row with two matching ports, ports 0 and 2 are both opened before the device
// attaches and closed afterwards, and port 0 alone is opened again for the audition.
INSTANTIATE_TEST_SUITE_P(
    Cases, Binding,
    ::testing::Values(
        // KORVA32 serving its own device, interface 0x80003: MIDI through the device table;
        // the matching port is open only while the device attaches.
        BindCase{
            "KorvaV3",
            kKorva,
            "",
            "",
            "",
            {"Tarvo Synth Port"},
            false,
            0,
            SF_OK,
            true,
            0,
            plus(korvaStartOne(), {"KORVA query(0x80003) = 0", "KORVA dev.openDevice(0) = 0",
                                   "KORVA dev.attach(256) = 0", "KORVA dev.midiOpen(256) = 0"}),
            {"open 0", "close 0"}},
        // Version 0x80001: the audition port is the first port whose name holds the device
        // name, opened with bank select 126 and program 0.
        BindCase{"KorvaV1AuditionPort",
                 kKorva,
                 kKorvaV1,
                 "",
                 "",
                 {"Other", "My Tarvo Synth"},
                 false,
                 0,
                 SF_OK,
                 true,
                 0,
                 plus(korvaStartOne(), {"KORVA query(0x80003) = 1", "KORVA query(0x80002) = 1",
                                        "KORVA query(0x80001) = 0", "KORVA dev.openDevice(0) = 0",
                                        "KORVA dev.attach(256) = 0"}),
                 {"open 1", "close 1", "open 1", "msg 1 0x7E00B0", "msg 1 0xC0"}},
        BindCase{
            "TwoMatchingPortsTakeTheFirst",
            kKorva,
            kKorvaV0,
            "",
            "",
            {"Tarvo Synth A", "Other", "Tarvo Synth B"},
            false,
            0,
            SF_OK,
            true,
            0,
            plus(korvaStartOne(), {"KORVA query(0x80003) = 1", "KORVA query(0x80002) = 1",
                                   "KORVA query(0x80001) = 1", "KORVA query(0x80000) = 0",
                                   "KORVA dev.openDevice(0) = 0", "KORVA dev.attach(256) = 0"}),
            {"open 0", "open 2", "close 0", "close 2", "open 0", "msg 0 0x7E00B0", "msg 0 0xC0"}},
        // No port for the audition: the device detaches and KORVA32 is released.
        BindCase{"NoAuditionPort",
                 kKorva,
                 kKorvaV1,
                 "",
                 "",
                 {"Other"},
                 false,
                 0,
                 SF_ERR_DRV_OPEN,
                 false,
                 0,
                 plus(korvaStartOne(), {"KORVA query(0x80003) = 1", "KORVA query(0x80002) = 1",
                                        "KORVA query(0x80001) = 0", "KORVA dev.openDevice(0) = 0",
                                        "KORVA dev.attach(256) = 0",
                                        "KORVA dev.detach(256,40960) = 0", "KORVA unload"}),
                 {}},
        // A KORVA32 that grants no device table: bound without a device (every device call
        // reports 652), KORVA32 stays held.
        BindCase{"NoDeviceTable",
                 kKorva,
                 "grant 0x10001\ndevice\n",
                 "",
                 "",
                 {},
                 false,
                 0,
                 SF_OK,
                 false,
                 0,
                 plus(korvaStartOne(), {"KORVA query(0x80003) = 1", "KORVA query(0x80002) = 1",
                                        "KORVA query(0x80001) = 1", "KORVA query(0x80000) = 1"}),
                 {}},
        // The only device lacks flag 0x200: it has no number; number 0 is beyond the count.
        BindCase{"NotSoundFontCapable",
                 kKorva,
                 "device\nflags 0\n",
                 "",
                 "",
                 {},
                 false,
                 0,
                 SF_ERR_FAILED,
                 false,
                 0,
                 {"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0",
                  "KORVA enum.count() = 0", "KORVA enum.info(0) = 0", "KORVA unload"},
                 {}},
        BindCase{"NumberBeyondTheCount",
                 kKorva,
                 "",
                 "",
                 "",
                 {},
                 false,
                 3,
                 SF_ERR_FAILED,
                 false,
                 0,
                 plus(Lines{"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0",
                            "KORVA enum.count() = 0", "KORVA enum.info(0) = 0"},
                      {"KORVA unload"}),
                 {}},
        // A KORVA device served by zorman32: a dispatch binding with the sub-device index.
        BindCase{"ServedByZorman",
                 kKorva | kZor,
                 kServedByZor,
                 kZedSynth,
                 "",
                 {},
                 false,
                 0,
                 SF_OK,
                 true,
                 0,
                 {"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0",
                  "KORVA enum.count() = 0", "KORVA enum.info(0) = 0", "ZOR load",
                  "ZOR GET_NUM_DEV(0) = 0", "ZOR GET_CAPS(0,0) = 0", "ZOR unload",
                  "KORVA enum.info(0) = 0", "ZOR load", "KORVA unload", "ZOR GET_CAPS(0,0) = 0",
                  "ZOR OPEN(0,0)->20480 = 0"},
                 {}},
        // The serving library is missing: 653, the device number kept.
        BindCase{"ServingLibraryMissing",
                 kKorva,
                 kServedByZor,
                 "",
                 "",
                 {},
                 false,
                 0,
                 SF_ERR_FAILED,
                 false,
                 0,
                 {"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0",
                  "KORVA enum.count() = 0", "KORVA enum.info(0) = 0", "KORVA unload"},
                 {}},
        // Without KORVA32, a zorman32 device needs manager version 1.44.
        BindCase{"Zorman143",
                 kZor | kQ5530,
                 "",
                 "manager-version 1.43\ndevice\n",
                 "",
                 {},
                 true,
                 0,
                 SF_ERR_DRV_OLDVERSION,
                 false,
                 0,
                 {"ZOR load", "ZOR GET_CAPS(0,0) = 0", "ZOR GET_VERSION(0) = 0", "ZOR unload"},
                 {}},
        BindCase{"Zorman144",
                 kZor | kQ5530,
                 "",
                 "manager-version 1.44\ndevice\n",
                 "",
                 {},
                 true,
                 0,
                 SF_OK,
                 true,
                 0,
                 {"ZOR load", "ZOR GET_CAPS(0,0) = 0", "ZOR GET_VERSION(0) = 0",
                  "ZOR OPEN(0,0)->20480 = 0"},
                 {}},
        // Numbers at or above the ZOR count belong to q5530man, which has no version check.
        BindCase{"Q5530AfterZor",
                 kZor | kQ5530,
                 "",
                 "device\n",
                 "device\ndevice\n",
                 {},
                 true,
                 2,
                 SF_OK,
                 true,
                 2,
                 {"Q5530 load", "Q5530 GET_CAPS(0,1) = 0", "Q5530 OPEN(0,1)->20480 = 0"},
                 {}},
        // Before any count every number is q5530man's.
        BindCase{"Q5530BeforeAnyCount",
                 kZor | kQ5530,
                 "",
                 "",
                 "",
                 {},
                 false,
                 0,
                 SF_OK,
                 true,
                 0,
                 {"Q5530 load", "Q5530 GET_CAPS(0,0) = 0", "Q5530 OPEN(0,0)->20480 = 0"},
                 {}},
        BindCase{"DispatchNotCapable",
                 kQ5530,
                 "",
                 "",
                 "device\nflags 0x100\n",
                 {},
                 false,
                 0,
                 SF_ERR_DRV_NOTCAPABLE,
                 false,
                 0,
                 {"Q5530 load", "Q5530 GET_CAPS(0,0) = 0", "Q5530 unload"},
                 {}},
        BindCase{"CapsRefused",
                 kQ5530,
                 "",
                 "",
                 "fail GET_CAPS 5\ndevice\n",
                 {},
                 false,
                 0,
                 SF_ERR_FAILED,
                 false,
                 0,
                 {"Q5530 load", "Q5530 GET_CAPS(0,0) = 5", "Q5530 unload"},
                 {}},
        BindCase{"OpenRefused",
                 kQ5530,
                 "",
                 "",
                 "fail OPEN 9\ndevice\n",
                 {},
                 false,
                 0,
                 SF_ERR_DRV_OPEN,
                 false,
                 0,
                 {"Q5530 load", "Q5530 GET_CAPS(0,0) = 0", "Q5530 OPEN(0,0) = 9", "Q5530 unload"},
                 {}},
        // A number beyond the family's devices: the manager refuses it.
        BindCase{"DispatchNumberBeyondTheCount",
                 kQ5530,
                 "",
                 "",
                 "",
                 {},
                 false,
                 4,
                 SF_ERR_FAILED,
                 false,
                 0,
                 {"Q5530 load", "Q5530 GET_CAPS(0,4) = 1", "Q5530 unload"},
                 {}},
        BindCase{"NoManager", 0, "", "", "", {}, false, 0, SF_ERR_DRV_NOMANAGER, false, 0, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The count starts at 9 to show that it is set to 0 even though the call fails.
TEST_F(DeviceTest, NoManagerAtAllCountsNothing) {
  uint16_t count = 9;
  EXPECT_EQ(sfDrvGetNumDev(&count), SF_ERR_DRV_NOMANAGER);
  EXPECT_EQ(count, 0);
}

// Of the four devices, A counts, B has flags 0x1 without the bit 0x200 and does not, C has 0x201
// and does, and Zed Synth counts because zorman32 has a capable device of that name. That makes 3.
TEST_F(DeviceTest, KorvaCountsOnlySoundFontDevicesOncePerLoad) {
  managers(kKorva | kZor,
           "device\nname A\ndevice\nname B\nflags 0x1\ndevice\nname C\nflags 0x201\n"
           "device\nname Zed Synth\nserving zorman32.dll ZORManager\n",
           kZedSynth);
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 3);
  // The table is built once: a changed configuration is not seen until the engine loads again.
  std::ofstream(dir.file("KORVA32.so.conf")) << "device\n";
  clearLog();
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 3);
  // The library is still loaded and released by the second count, but no enumeration call is made
  // in between: the 3 comes from the table kept by the engine.
  EXPECT_EQ(log(), (Lines{"KORVA load", "KORVA unload"}));
}

// Name and flag must both match on the same device. The match is an index into zorman32's own
// devices, kept for the later start, and has nothing to do with the KORVA number, which is 0 here.
TEST_F(DeviceTest, ServedDeviceNeedsAMatchingCapableSubDevice) {
  // zorman32's first device has another name, its second the name but not the flag, its
  // third both: the KORVA device is the zorman32 device 2.
  managers(kKorva | kZor, kServedByZor,
           "device\nname Other\ndevice\nname Zed Synth\nflags 0\ndevice\nname Zed Synth\n");
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 1);
  clearLog();
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  // The second argument of OPEN is that index: 2, although device 0 was started.
  EXPECT_EQ(log().back(), "ZOR OPEN(0,2)->20480 = 0");
}

// The count is the sum, 2 + 3 = 5, with the ZOR devices numbered first. The managers are visited
// one after the other, each loaded, asked and unloaded before the next, so counting holds no
// library.
TEST_F(DeviceTest, FamilyCountAddsBothManagers) {
  managers(kZor | kQ5530, "", "device\ndevice\n", "device\ndevice\ndevice\n");
  uint16_t count = 0;
  EXPECT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(log(), (Lines{"ZOR load", "ZOR GET_NUM_DEV(0) = 0", "ZOR unload", "Q5530 load",
                          "Q5530 GET_NUM_DEV(0) = 0", "Q5530 unload"}));
}

// An absent q5530man adds nothing and is no error as long as the other manager is there; compare
// the case without a manager, which gives SF_ERR_DRV_NOMANAGER.
TEST_F(DeviceTest, OnlyZormanWithoutQ5530StillCounts) {
  managers(kZor, "", "device\ndevice\n");
  uint16_t count = 0;
  EXPECT_EQ(sfDrvGetNumDev(&count), SF_OK);
  EXPECT_EQ(count, 2);
}

// Walks the binding through its states: end is refused before a start and after an end, and a
// second start is refused while bound.
TEST_F(DeviceTest, SecondStartIsRefusedAndEndWithoutBindingToo) {
  managers(kQ5530);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_ERR_DRV_NOTSTARTED);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  EXPECT_EQ(sfDrvStartDev(0), SF_ERR_DRV_STARTED);
  // The second start must be refused before a manager is called, or it could disturb the device
  // that is already open.
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_ERR_DRV_NOTSTARTED);
}

// The order of the end matters: the device memory is cleared while the handle is open, the handle
// is closed while the library is loaded, and the library goes last.
TEST_F(DeviceTest, EndOfADispatchBinding) {
  managers(kQ5530, "", "", "device\nidentity 0x4242\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  EXPECT_EQ(log(), (Lines{"Q5530 CLEAR(20480) = 0", "Q5530 CLOSE(20480) = 0", "Q5530 unload"}));
  EXPECT_FALSE(bound());
  // The identity of the device bound last stays.
  EXPECT_EQ(sfDrvIsCurDev(0, 0x4242), SF_OK);
  EXPECT_EQ(sfDrvIsCurDev(0, 0x4243), SF_ERR_DRV_NOTCURDEV);
  EXPECT_EQ(sfDrvIsCurDev(1, 0x4242), SF_ERR_DRV_NOTCURDEV);
}

// A port opened by the engine has to be reset and closed by it as well, in that order, so that no
// note is left sounding on it.
TEST_F(DeviceTest, EndOfAKorvaBindingClosesTheAuditionPort) {
  managers(kKorva, kKorvaV1);
  ports({"Tarvo Synth"});
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  // The start has opened the port and sent bank select and program, none of which are in the list
  // expected below. Setting the ports again begins a new event record, with the same port at the
  // same number.
  ports({"Tarvo Synth"});
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  EXPECT_EQ(log(), (Lines{"KORVA dev.clear(256,40960) = 0", "KORVA dev.detach(256,40960) = 0",
                          "KORVA unload"}));
  EXPECT_EQ(midi(), (Lines{"reset 0", "close 0"}));
  EXPECT_FALSE(bound());
}

// Where MIDI was opened through the device table, it is closed through the table too, after the
// memory is cleared and before the device is detached. No port was left open for the audition, so
// none has to be closed here.
TEST_F(DeviceTest, EndFromVersion80002ClosesMidiThroughTheTable) {
  managers(kKorva);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  EXPECT_EQ(log(), (Lines{"KORVA dev.clear(256,40960) = 0", "KORVA dev.midiClose(256) = 0",
                          "KORVA dev.detach(256,40960) = 0", "KORVA unload"}));
}

// If the manager refuses to close, the device is still open, so the engine keeps the binding
// instead of losing the handle. The refused start that follows confirms that state, not just the
// flag read by bound().
TEST_F(DeviceTest, AFailedCloseKeepsTheBinding) {
  managers(kQ5530, "", "", "fail CLOSE 3\ndevice\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_ERR_DRV_CLOSE);
  EXPECT_TRUE(bound());
  EXPECT_EQ(sfDrvStartDev(0), SF_ERR_DRV_STARTED);
}

// The enumeration interface is granted but no device table, so the start succeeds with nothing to
// drive. The device calls then report SF_ERR_DRV_NOTSTARTED, and so does sfDrvEnd, which therefore
// does not release KORVA32: one library stays live.
TEST_F(DeviceTest, HeldWithoutADevice) {
  managers(kKorva, "grant 0x10001\ndevice\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  EXPECT_EQ(sfDrvEnd(nullptr), SF_ERR_DRV_NOTSTARTED);
  EXPECT_EQ(sfDrvClearDRAM(nullptr), SF_ERR_DRV_NOTSTARTED);
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 1u);
  // Starting again asks the held KORVA32 once more, without loading it again.
  clearLog();
  // Unlike the second start on a bound device, this one is accepted, because no device is bound.
  // The first logged call is a query and not a load, and the live count stays 1, so the library
  // held from the first start is used again and not loaded twice.
  EXPECT_EQ(sfDrvStartDev(0), SF_OK);
  EXPECT_EQ(log().front(), "KORVA query(0x10001) = 0");
  EXPECT_EQ(tarvo::platform::libraryLiveCount(), 1u);
}

}  // namespace
