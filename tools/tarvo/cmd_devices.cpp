// tarvo devices: the synthesizer devices the device managers offer, with their names, ROM,
// sound engine, sample memory and versions.
#include <vector>

#include "commands.h"
#include "errors.h"
#include "json.h"
#include "manager_dirs.h"
#include "tarvo.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Queries the device managers for each synthesizer device and prints the result as text or as one
// JSON document. runDevices counts the devices, has describe turn each number into a DeviceRow,
// and hands the finished rows to devicesText or devicesJson, which return a string for a single
// write at the end. A row owns copies of its strings, so it stays valid after the buffers that the
// engine filled are gone.
struct DeviceRow {
  unsigned number;
  std::string name;
  std::string romName;
  std::uint32_t romVersion;
  std::string soundEngine;
  std::uint32_t attr;
  std::uint32_t versionA;
  std::uint32_t versionB;
  std::uint32_t memoryBytes;
};

// A version word: major in the upper 16 bits, minor in the lower.
std::string versionText(std::uint32_t v) { return format("%u.%u", v >> 16, v & 0xFFFF); }

// A failed query throws out of the whole listing, so no row is ever half filled.
DeviceRow describe(std::uint16_t number) {
  // The buffers start as zeros, so one that the engine leaves untouched reads as an empty string.
  char name[41] = {};
  char romName[5] = {};
  char engine[17] = {};
  SFDevInfoEx info{};
  info.size = sizeof info;
  // info only points at the local buffers, so it must not outlive this function; each size passed
  // with them counts the whole array.
  info.name = name;
  info.nameSize = sizeof name;
  info.romName = romName;
  info.romNameSize = sizeof romName;
  info.sndEngine = engine;
  info.sndEngineSize = sizeof engine;
  check(sfDrvGetDevInfoEx(number, &info), format("cannot describe device %u", number));
  std::uint32_t bytes = 0;
  check(sfDrvGetDRAMSize(number, &bytes),
        format("cannot read the memory size of device %u", number));
  // The values go in by position and must follow the field order of DeviceRow: attr, versionA and
  // versionB share a type, so swapping them would still compile. The char arrays become
  // std::string copies here.
  return {number, name, romName, info.romVer, engine, info.attr, info.verA, info.verB, bytes};
}

std::string devicesText(const std::vector<DeviceRow> &rows) {
  if (rows.empty()) return "no devices\n";
  std::string out;
  for (const DeviceRow &d : rows) {
    out += format("%u  ", d.number) + forTerminal(d.name) + "\n";
    out += "   ROM " + forTerminal(d.romName) + " version " + versionText(d.romVersion) +
           ", sound engine " + forTerminal(d.soundEngine) + ", memory " +
           humanBytes(d.memoryBytes) + ", versions " + versionText(d.versionA) + " and " +
           versionText(d.versionB) + "\n";
  }
  return out;
}

// Version words are written as text, so 0x00020005 appears as "2.5", while memoryBytes and attr
// stay numbers. No rows give an empty "devices" array. The attr value appears only in this form,
// not in the text one.
std::string devicesJson(const std::vector<DeviceRow> &rows) {
  JsonWriter j;
  j.beginObject().key("devices").beginArray();
  for (const DeviceRow &d : rows) {
    j.beginObject()
        .field("number", d.number)
        .field("name", d.name)
        .field("romName", d.romName)
        .field("romVersion", versionText(d.romVersion))
        .field("soundEngine", d.soundEngine)
        .field("memoryBytes", static_cast<std::uint64_t>(d.memoryBytes))
        .field("attr", static_cast<std::uint64_t>(d.attr))
        .field("versionA", versionText(d.versionA))
        .field("versionB", versionText(d.versionB))
        .endObject();
  }
  j.endArray().endObject();
  return j.finish();
}

int runDevices(const ParsedArgs &args) {
  expectOperands(args, 0, 0, "devices");
  const std::uint16_t count = deviceCount();
  std::vector<DeviceRow> rows;
  // Numbers run from 0 to count - 1. With the largest count, 65535, the last n is 65534, so the
  // 16-bit counter cannot wrap.
  for (std::uint16_t n = 0; n < count; ++n) rows.push_back(describe(n));
  writeOut(args.has("json") ? devicesJson(rows) : devicesText(rows));
  return kExitOk;
}

}  // namespace

const Command kDevicesCommand = {
    "devices",
    "list the synthesizer devices",
    "tarvo devices [--json]",
    "Lists the synthesizer devices that the device managers offer, by number: name, ROM name\n"
    "and version, sound-engine name, sample memory and the two version numbers the manager\n"
    "reports. The managers are looked for in the directories of TARVO_MANAGER_PATH\n"
    "(colon-separated), then where the substitute managers are installed (a tool run from its\n"
    "build tree finds those built beside it); each reads its own configuration file, named by\n"
    "TARVO_KORVA_CONFIG, TARVO_ZOR_CONFIG or TARVO_Q5530_CONFIG (see 'tarvo play --help').\n"
    "\n"
    "options:\n"
    "  --json   print one JSON document instead of text\n",
    {{"json", nullptr}},
    runDevices,
};

}  // namespace tarvo::cli
