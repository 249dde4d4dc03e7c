// Device information: the three routes of sfDrvGetDevInfoEx with their text-size rules and
// version gates, sfDrvGetDevInfo, sfDrvGetDRAMSize and sfDrvGetROMVer.
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"

using namespace tarvo::test;

namespace {

using Lines = std::vector<std::string>;
// Sentinel for numeric outputs: a field that still holds it after a call was not written, which a
// plain 0 could not show because 0 is a valid answer for the versions.
constexpr uint32_t kUntouched = 0xEEEEEEEE;

// It carries a version-a although the Family row expects 0 for both versions, so a version leaking
// out of the capability record on that route would show.
const char kQorDevice[] =
    "device\nname Qor Synth\nrom QROM 0x20003\nengine QorEngine\nattr 5\nversion-a 0x10002\n";
// The pair 2 7 comes back as (2 << 16) | 7 = 0x20007, and the KORVA rows expect that value in both
// version fields.
const char kKorvaDevice[] =
    "device\nname Korva Synth\nrom KROM 0x30001\nengine KorvaEngine\nver-pair 2 7\n";
// Together with kZedSynth this splits one device over two managers. The ROM name and version stand
// only here, the engine, attr and versions only in kZedSynth, so the expected record shows which
// manager supplied which field.
const char kServedByZor[] = "device\nname Zed Synth\nrom ZROM 9\nserving zorman32.dll ZORManager\n";
const char kZedSynth[] =
    "device\nname Zed Synth\nengine ZedEngine\nattr 3\nversion-a 0x20001\nversion-b 0x10004\n";

// A request record as a host fills it, with room for every field.
struct Request {
  char name[64];
  char romName[8];
  char engine[32];
  SFDevInfoEx info;
  // Points info at the object's own buffers, so a Request must be used where it was built: a
  // copy's info would still point into the source. The default sizes 64, 8 and 32 exceed the needs
  // 40, 5 and 17, and a test that wants the size rules lowers them afterwards.
  Request() {
    std::memset(name, '#', sizeof name);
    std::memset(romName, '#', sizeof romName);
    std::memset(engine, '#', sizeof engine);
    // 44 covers the whole record including verA and verB; RecordSizeAndTextSizeRules uses 36 to
    // leave those two out.
    info.size = 44;
    info.name = name;
    info.nameSize = sizeof name;
    info.romName = romName;
    info.romNameSize = sizeof romName;
    info.sndEngine = engine;
    info.sndEngineSize = sizeof engine;
    info.attr = info.romVer = info.verA = info.verB = kUntouched;
  }
  // The first character is tested before the field is read as a string, because an untouched
  // buffer is all '#' with no terminator. A device text that began with '#' would be taken for
  // untouched, so the configurations must not use one.
  std::string text(const char *field) const { return field[0] == '#' ? "<untouched>" : std::string(field); }
};

// One row: the managers to install, whether device 0 is bound first, and the record expected back.
// Rows are filled by position, so a new field has to be added to each of them.
struct InfoCase {
  const char *name;
  unsigned managers;
  // Configuration texts, used only for managers whose bit is set in the mask. Empty text for an
  // installed manager means its built-in single device, not zero devices.
  const char *korva;
  const char *zor;
  const char *q5530;
  bool bindFirst;
  uint16_t devNum;
  SFErr code;
  std::string devName, romName, engine;
  // engineSize is sndEngineSize after the call: 32 when it is left as passed in, 4 on the routes
  // that end in a KORVA device table.
  uint32_t romVer, attr, verA, verB, engineSize;
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the row's name
// instead of the raw bytes of the struct.
void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one DeviceTest already has.
class DevInfo : public DeviceTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(DevInfo, FillsTheRecord) {
  const InfoCase &c = GetParam();
  // Has to come before the first sfDrv call, since it copies the libraries and sets the
  // environment variables that name their configurations.
  managers(c.managers, c.korva, c.zor, c.q5530);
  if (c.bindFirst) {
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  }
  Request r;
  // EXPECT rather than ASSERT, so failing rows go on to the field checks, which show what a failed
  // call left untouched or had already filled.
  EXPECT_EQ(sfDrvGetDevInfoEx(c.devNum, &r.info), c.code);
  EXPECT_EQ(r.text(r.name), c.devName);
  EXPECT_EQ(r.text(r.romName), c.romName);
  EXPECT_EQ(r.text(r.engine), c.engine);
  EXPECT_EQ(r.info.romVer, c.romVer);
  EXPECT_EQ(r.info.attr, c.attr);
  EXPECT_EQ(r.info.verA, c.verA);
  EXPECT_EQ(r.info.verB, c.verB);
  EXPECT_EQ(r.info.sndEngineSize, c.engineSize);
  if (c.bindFirst) {
    EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
  }
}

// Must stay equal to the text Request::text returns for an unwritten buffer.
const std::string kU = "<untouched>";

// After the code, each row lists device name, ROM name, engine, romVer, attr, verA, verB and
// engine size. A failure does not imply an untouched record: KorvaBoundOpenRefused returns 6 yet
// has its names and romVer filled. The row name becomes part of the test name, so it must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Routes, DevInfo,
    ::testing::Values(
        // Without KORVA32: the family manager's capability record; no versions.
        InfoCase{"Family", kQ5530, "", "", kQorDevice, false, 0, SF_OK, "Qor Synth", "QROM", "QorEngine", 0x20003,
                 5, 0, 0, 32},
        InfoCase{"FamilyBeyondTheCount", kQ5530, "", "", kQorDevice, false, 1, SF_ERR_FAILED, kU, kU, kU,
                 kUntouched, kUntouched, kUntouched, kUntouched, 32},
        InfoCase{"NoManager", 0, "", "", "", false, 0, SF_ERR_DRV_NOMANAGER, kU, kU, kU, kUntouched, kUntouched,
                 kUntouched, kUntouched, 32},
        // KORVA32 loaded for the query: the record, then the device table of the highest
        // version granted (slot 10 leaves the engine size at 4; attr as the caller set it).
        InfoCase{"KorvaUnbound", kKorva, kKorvaDevice, "", "", false, 0, SF_OK, "Korva Synth", "KROM",
                 "KorvaEngine", 0x30001, kUntouched, 0x20007, 0x20007, 4},
        InfoCase{"KorvaUnboundVersion0", kKorva, "grant 0x10001 0x80000\ndevice\nname K\nengine E\n", "", "",
                 false, 0, SF_OK, "K", "1MGM", "E", 0x10002, kUntouched, 0x20000, 0x20000, 4},
        InfoCase{"KorvaVersionPairRefused", kKorva, "fail dev.getVerPair 1\ndevice\nname K\n", "", "", false, 0,
                 SF_OK, "K", "1MGM", "TarvoSE", 0x10002, kUntouched, 0, 0, 4},
        InfoCase{"KorvaEngineRefused", kKorva, "fail dev.engineName 1\ndevice\nname K\n", "", "", false, 0,
                 SF_OK, "K", "1MGM", "", 0x10002, kUntouched, 0x10000, 0x10000, 4},
        // The record query's own failure is passed on (the enumeration's call succeeds first).
        InfoCase{"KorvaRecordRefused", kKorva, "fail enum.info 7 1\ndevice\n", "", "", false, 0, 7, kU, kU, kU,
                 kUntouched, kUntouched, kUntouched, kUntouched, 32},
        InfoCase{"KorvaBeyondTheCount", kKorva, "", "", "", false, 1, SF_ERR_FAILED, kU, kU, kU, kUntouched,
                 kUntouched, kUntouched, kUntouched, 32},
        // A device KORVA32 does not serve: the serving manager's capability record.
        InfoCase{"KorvaServedByZorman", kKorva | kZor, kServedByZor, kZedSynth, "", false, 0, SF_OK, "Zed Synth",
                 "ZROM", "ZedEngine", 9, 3, 0x20001, 0x10004, 32},
        InfoCase{"ServedVersionAZero", kKorva | kZor, kServedByZor, "device\nname Zed Synth\nversion-a 0\n", "",
                 false, 0, SF_OK, "Zed Synth", "ZROM", "TarvoSE", 9, 1, 0x20000, 0x20000, 32},
        // The bound KORVA device table.
        InfoCase{"KorvaBound", kKorva, kKorvaDevice, "", "", true, 0, SF_OK, "Korva Synth", "KROM", "KorvaEngine",
                 0x30001, kUntouched, 0x20007, 0x20007, 4},
        // The bound table cannot open the device: KORVA32 is asked again, whose device table
        // fails the same way; the code of that failed open is the answer.
        InfoCase{"KorvaBoundOpenRefused", kKorva, "fail dev.openDevice 6 1\ndevice\nname K\n", "", "", true, 0, 6,
                 "K", "1MGM", kU, 0x10002, kUntouched, kUntouched, kUntouched, 32}),
    [](const auto &info) { return std::string(info.param.name); });

// The refusal has to start after enumeration, so the configuration is rewritten between two loads.
// The new file must keep the name that place() gave it, because the environment variable still
// points there. The manager's code 4 is reported as SF_ERR_FAILED, not passed through.
TEST_F(DeviceTest, ServedDeviceWhoseCapabilitiesAreRefused) {
  managers(kKorva | kZor, kServedByZor, kZedSynth);
  uint16_t count = 0;
  ASSERT_EQ(sfDrvGetNumDev(&count), SF_OK);
  // Both managers describe the device, but it counts once.
  ASSERT_EQ(count, 1);
  // The device table is built; from its next load zorman32 refuses the capability query.
  std::ofstream(dir.file("zorman32.so.conf")) << "fail GET_CAPS 4\n" << kZedSynth;
  Request r;
  EXPECT_EQ(sfDrvGetDevInfoEx(0, &r.info), SF_ERR_FAILED);
  EXPECT_EQ(r.text(r.name), "Zed Synth");  // filled from the KORVA record before
  EXPECT_EQ(r.text(r.engine), "<untouched>");
  EXPECT_EQ(r.info.attr, kUntouched);
}

TEST_F(DeviceTest, RecordSizeAndTextSizeRules) {
  managers(kQ5530, "", "", kQorDevice);
  Request r;
  // One byte below 36, the smaller size accepted further down; the call then fails before it
  // writes any of the fields checked.
  r.info.size = 35;
  EXPECT_EQ(sfDrvGetDevInfoEx(0, &r.info), SF_ERR_FAILED);
  EXPECT_EQ(r.text(r.name), "<untouched>");
  EXPECT_EQ(r.info.attr, kUntouched);

  // 36 bytes: no versions; buffers below their need get the need as their size.
  Request s;
  s.info.size = 36;
  // Each size is one below its need. The need is fixed per field and does not depend on the text:
  // "Qor Synth" takes 10 bytes with its terminator, yet 39 is still refused and 40 reported. The
  // call as a whole succeeds.
  s.info.nameSize = 39;
  s.info.romNameSize = 4;
  s.info.sndEngineSize = 16;
  EXPECT_EQ(sfDrvGetDevInfoEx(0, &s.info), SF_OK);
  EXPECT_EQ(s.info.nameSize, 40u);
  EXPECT_EQ(s.info.romNameSize, 5u);
  EXPECT_EQ(s.info.sndEngineSize, 17u);
  EXPECT_EQ(s.text(s.name), "<untouched>");
  EXPECT_EQ(s.text(s.romName), "<untouched>");
  EXPECT_EQ(s.text(s.engine), "<untouched>");
  EXPECT_EQ(s.info.verA, kUntouched);
  // attr lies within the first 36 bytes, so it is filled even though the versions are not.
  EXPECT_EQ(s.info.attr, 5u);

  // Exactly the needs, or null buffers.
  Request t;
  t.info.nameSize = 40;
  t.info.romNameSize = 5;
  // A null buffer skips that text alone; its size stays at 32 and the call still succeeds.
  t.info.sndEngine = nullptr;
  EXPECT_EQ(sfDrvGetDevInfoEx(0, &t.info), SF_OK);
  EXPECT_EQ(t.text(t.name), "Qor Synth");
  EXPECT_EQ(t.text(t.romName), "QROM");
  EXPECT_EQ(t.text(t.engine), "<untouched>");
}

// The 36-character name comes back with 32 characters, the 7-character ROM name with 4 and the
// 20-character engine with 16, each terminated.
TEST_F(DeviceTest, LongNamesAreCutToTheirFields) {
  managers(kQ5530, "", "",
           "device\nname ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\nrom LONGROM 1\nengine 0123456789ABCDEFGHIJ\n");
  Request r;
  ASSERT_EQ(sfDrvGetDevInfoEx(0, &r.info), SF_OK);
  EXPECT_EQ(r.text(r.name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  EXPECT_EQ(r.text(r.romName), "LONG");
  EXPECT_EQ(r.text(r.engine), "0123456789ABCDEF");
}

TEST_F(DeviceTest, GetDevInfoCopiesIntoFixedBuffers) {
  managers(kQ5530, "", "", kQorDevice);
  // sfDrvGetDevInfo takes no sizes, so the caller's arrays must be large enough for the longest
  // texts.
  char name[41], rom[5], engine[17];
  uint32_t romVer = 0, attr = 0;
  ASSERT_EQ(sfDrvGetDevInfo(0, name, rom, &romVer, engine, &attr), SF_OK);
  EXPECT_STREQ(name, "Qor Synth");
  EXPECT_STREQ(rom, "QROM");
  EXPECT_STREQ(engine, "QorEngine");
  EXPECT_EQ(romVer, 0x20003u);
  EXPECT_EQ(attr, 5u);
  // Each output is optional; passing none still succeeds.
  EXPECT_EQ(sfDrvGetDevInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr), SF_OK);
  // A failure writes nothing.
  std::memset(name, '#', sizeof name);
  romVer = 77;
  // Index 3 is past the single configured device.
  EXPECT_EQ(sfDrvGetDevInfo(3, name, rom, &romVer, engine, &attr), SF_ERR_FAILED);
  EXPECT_EQ(name[0], '#');
  EXPECT_EQ(romVer, 77u);
}

// One row: the set-up, the code and byte count expected, and the exact manager calls in order.
struct DramCase {
  const char *name;
  unsigned managers;
  const char *korva;
  const char *q5530;
  bool bindFirst;
  uint16_t devNum;
  SFErr code;
  // Manager memory is configured in words of two bytes, so memory 1000 gives 2000 here.
  uint32_t bytes;
  Lines calls;  // made by the query
};

void PrintTo(const DramCase &c, std::ostream *os) { *os << c.name; }

class DramSize : public DeviceTest, public ::testing::WithParamInterface<DramCase> {};

TEST_P(DramSize, ReportsBytes) {
  const DramCase &c = GetParam();
  managers(c.managers, c.korva, "", c.q5530);
  if (c.bindFirst) {
    ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  }
  // Drops the calls made while binding, so that only those of the query are compared. Without a
  // binding there may be no log file yet, which remove() accepts.
  clearLog();
  // Neither 0 nor any size expected below, so a row that expects 0 proves the output was cleared.
  uint32_t bytes = 12345;
  EXPECT_EQ(sfDrvGetDRAMSize(c.devNum, &bytes), c.code);
  EXPECT_EQ(bytes, c.bytes);
  EXPECT_EQ(log(), c.calls);
}

// Failures differ by route. A refused KORVA size call gives SF_ERR_FAILED, while a refused
// GET_DRAM_SIZE gives SF_OK with 0 bytes. A refused close keeps the size already read: 8 words
// give 16 bytes alongside SF_ERR_DRV_CLOSE. The call lists also show that a handle opened for the
// query is closed even when the size call was refused.
INSTANTIATE_TEST_SUITE_P(
    Routes, DramSize,
    ::testing::Values(
        DramCase{"KorvaBound", kKorva, "device\nmemory 1000\n", "", true, 0, SF_OK, 2000,
                 {"KORVA dev.openDevice(0) = 0", "KORVA dev.memSize(256) = 0"}},
        DramCase{"KorvaBoundRefused", kKorva, "fail dev.memSize 1\ndevice\nmemory 1000\n", "", true, 0,
                 SF_ERR_FAILED, 0, {"KORVA dev.openDevice(0) = 0", "KORVA dev.memSize(256) = 1"}},
        // Unbound, KORVA32 reports the size itself between begin and end, not doubled.
        DramCase{"KorvaUnbound", kKorva, "device\nmemory 1000\n", "", false, 0, SF_OK, 2000,
                 {"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0", "KORVA enum.count() = 0",
                  "KORVA enum.info(0) = 0", "KORVA enum.info(0) = 0", "KORVA enum.begin(0) = 0",
                  "KORVA enum.memSize(0) = 0", "KORVA enum.end(0) = 0", "KORVA unload"}},
        DramCase{"KorvaUnboundRefused", kKorva, "fail enum.memSize 1\ndevice\n", "", false, 0, SF_ERR_FAILED, 0,
                 {"KORVA load", "KORVA query(0x10001) = 0", "KORVA query(0x10001) = 0", "KORVA enum.count() = 0",
                  "KORVA enum.info(0) = 0", "KORVA enum.info(0) = 0", "KORVA enum.begin(0) = 0",
                  "KORVA enum.memSize(0) = 1", "KORVA enum.end(0) = 0", "KORVA unload"}},
        // A dispatch device while nothing is bound is opened for the query and closed again.
        DramCase{"DispatchUnbound", kQ5530, "", "device\nmemory 3000\n", false, 0, SF_OK, 6000,
                 {"Q5530 load", "Q5530 OPEN(0,0)->20480 = 0", "Q5530 GET_DRAM_SIZE(20480) = 0",
                  "Q5530 CLOSE(20480) = 0", "Q5530 unload"}},
        DramCase{"DispatchBound", kQ5530, "", "device\nmemory 3000\n", true, 0, SF_OK, 6000,
                 {"Q5530 GET_DRAM_SIZE(20480) = 0"}},
        // Another device of the bound family: the bound library, a handle of its own.
        DramCase{"DispatchBoundOtherDevice", kQ5530, "", "device\ndevice\nmemory 10\n", true, 1, SF_OK, 20,
                 {"Q5530 OPEN(0,1)->20481 = 0", "Q5530 GET_DRAM_SIZE(20481) = 0", "Q5530 CLOSE(20481) = 0"}},
        DramCase{"SizeCallRefused", kQ5530, "", "fail GET_DRAM_SIZE 1\ndevice\n", false, 0, SF_OK, 0,
                 {"Q5530 load", "Q5530 OPEN(0,0)->20480 = 0", "Q5530 GET_DRAM_SIZE(20480) = 1",
                  "Q5530 CLOSE(20480) = 0", "Q5530 unload"}},
        DramCase{"OpenRefused", kQ5530, "", "fail OPEN 2\ndevice\n", false, 0, SF_ERR_DRV_OPEN, 0,
                 {"Q5530 load", "Q5530 OPEN(0,0) = 2", "Q5530 unload"}},
        DramCase{"CloseRefused", kQ5530, "", "fail CLOSE 2\ndevice\nmemory 8\n", false, 0, SF_ERR_DRV_CLOSE, 16,
                 {"Q5530 load", "Q5530 OPEN(0,0)->20480 = 0", "Q5530 GET_DRAM_SIZE(20480) = 0",
                  "Q5530 CLOSE(20480) = 2", "Q5530 unload"}},
        DramCase{"NoManager", 0, "", "", false, 0, SF_ERR_DRV_NOMANAGER, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A KORVA device served by another library: its memory is that library's device's, reached by
// the sub-device index (numbering by the zorman32/q5530man families would ask another device).
TEST_F(DeviceTest, MemoryOfADeviceServedByAnotherLibrary) {
  // The sizes differ so that a wrong device shows in the result: 700 words give 1400 bytes,
  // whereas 5 would give 10 and 9 would give 18.
  managers(kKorva | kZor | kQ5530, "device\nname Own\ndevice\nname Zed\nserving zorman32.dll ZORManager\n",
           "device\nname Other\nmemory 5\ndevice\nname Zed\nmemory 700\n", "device\ndevice\nmemory 9\n");
  uint32_t bytes = 0;
  ASSERT_EQ(sfDrvGetDRAMSize(1, &bytes), SF_OK);
  EXPECT_EQ(bytes, 1400u);
  const Lines calls = log();
  // Only the last four calls are compared; the loads and enumeration before them are not pinned
  // here.
  const Lines tail(calls.end() - 4, calls.end());
  EXPECT_EQ(tail, (Lines{"ZOR OPEN(0,1)->20480 = 0", "ZOR GET_DRAM_SIZE(20480) = 0", "ZOR CLOSE(20480) = 0",
                         "ZOR unload"}));
  // Bound to it, the bound handle answers.
  ASSERT_EQ(sfDrvStartDev(1), SF_OK);
  clearLog();
  ASSERT_EQ(sfDrvGetDRAMSize(1, &bytes), SF_OK);
  EXPECT_EQ(bytes, 1400u);
  // The size query is the last call, so no CLOSE follows and the bound handle stays open.
  EXPECT_EQ(log().back(), "ZOR GET_DRAM_SIZE(20480) = 0");
  EXPECT_EQ(sfDrvEnd(nullptr), SF_OK);
}

TEST_F(DeviceTest, RomVersionOfTheBoundDispatchDevice) {
  managers(kQ5530, "", "", kQorDevice);
  uint32_t romVer = 1;
  char rom[5] = "####";
  // Sixteen characters plus the terminator, the full room an engine name needs.
  char engine[17] = "################";
  EXPECT_EQ(sfDrvGetROMVer(&romVer, rom, engine), SF_ERR_DRV_NOTSTARTED);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  clearLog();
  ASSERT_EQ(sfDrvGetROMVer(&romVer, rom, engine), SF_OK);
  EXPECT_EQ(romVer, 0x20003u);
  EXPECT_STREQ(rom, "QROM");
  EXPECT_STREQ(engine, "QorEngine");
  // A single call on the handle opened at binding: the query neither loads the library nor opens
  // the device again.
  EXPECT_EQ(log(), (Lines{"Q5530 GET_CAPS(20480,0) = 0"}));
  // DeviceTest::bound() relies on null outputs being accepted.
  EXPECT_EQ(sfDrvGetROMVer(nullptr, nullptr, nullptr), SF_OK);
}

// A KORVA binding counts as started, so the answer is SF_ERR_FAILED rather than
// SF_ERR_DRV_NOTSTARTED, and the outputs keep their values.
TEST_F(DeviceTest, RomVersionRefusedInAKorvaBindingAndWhenCapsFail) {
  managers(kKorva);
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  uint32_t romVer = 1;
  char rom[5] = "####";
  EXPECT_EQ(sfDrvGetROMVer(&romVer, rom, nullptr), SF_ERR_FAILED);
  EXPECT_EQ(romVer, 1u);
  EXPECT_STREQ(rom, "####");
}

TEST_F(DeviceTest, RomVersionCapsRefused) {
  // The trailing 1 lets one GET_CAPS call succeed before the refusals begin, so the start goes
  // through and the query meets the refusal. Code 3 is reported as SF_ERR_FAILED.
  managers(kQ5530, "", "", "fail GET_CAPS 3 1\ndevice\n");
  ASSERT_EQ(sfDrvStartDev(0), SF_OK);
  uint32_t romVer = 1;
  EXPECT_EQ(sfDrvGetROMVer(&romVer, nullptr, nullptr), SF_ERR_FAILED);
  EXPECT_EQ(romVer, 1u);
}

}  // namespace
