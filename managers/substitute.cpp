// Configuration, the record of calls, injected failures and the device-state model shared by
// the substitute managers. The configuration format is described in managers/README.md.
#include "substitute.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tarvo/le_bytes.h"

namespace substitute {
namespace {

std::map<std::string, std::unique_ptr<Manager>> &registry() {
  static std::map<std::string, std::unique_ptr<Manager>> managers;
  return managers;
}

// Counts calls under "tag name", so managers with different tags count the same call separately.
std::map<std::string, std::uint32_t> &callCounts() {
  static std::map<std::string, std::uint32_t> counts;
  return counts;
}

// Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8, and text without a
// number gives 0.
std::uint32_t number(const std::string &text) {
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

std::string restOf(std::istringstream &in) {
  std::string rest;
  std::getline(in, rest);
  const auto first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  rest.erase(0, first);
  // Dropping "\r" lets files with CRLF line ends work. If only "\r" is left, npos + 1 wraps to 0
  // and the whole text is erased.
  rest.erase(rest.find_last_not_of(" \t\r") + 1);
  return rest;
}

// Applies the lines in order: a device key sets the device opened by the nearest "device" line
// above it, and unknown keys are ignored. A file that cannot be opened leaves the manager without
// devices.
void readConfig(Manager &m, const char *path) {
  m.devices.clear();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    // Looked up again for each line because emplace_back may move the devices and leave an older
    // pointer dangling.
    Device *d = m.devices.empty() ? nullptr : &m.devices.back();
    if (key == "device") {
      m.devices.emplace_back();
    } else if (key == "manager-version") {
      std::string v;
      words >> v;
      // "3.20" gives major 3 and minor 20; "3" gives minor 0.
      const auto dot = v.find('.');
      m.versionMajor = static_cast<std::uint16_t>(number(v.substr(0, dot)));
      m.versionMinor =
          dot == std::string::npos ? 0 : static_cast<std::uint16_t>(number(v.substr(dot + 1)));
    } else if (key == "grant") {
      // The first grant line replaces the default grants and a later one replaces the earlier, so
      // a bare "grant" leaves none.
      m.grants.clear();
      std::string v;
      while (words >> v) m.grants.push_back(number(v));
    } else if (key == "rom-image") {
      m.romImage = restOf(words);
    } else if (key == "log") {
      m.logPath = restOf(words);
    } else if (key == "fail") {
      Failure f{};
      std::string code, skip;
      words >> f.call >> code >> skip;
      f.code = number(code);
      f.skip = skip.empty() ? 0 : number(skip);
      m.failures.push_back(f);
    } else if (d == nullptr) {
      // The manager-wide keys must be tested above this point; the branches below use `d` and rely
      // on it not being null.
      continue;
    } else if (key == "name") {
      d->name = restOf(words);
    } else if (key == "flags") {
      std::string v;
      words >> v;
      d->flags = number(v);
    } else if (key == "rom") {
      std::string name, version;
      words >> name >> version;
      d->romName = name;
      d->romVersion = number(version);
    } else if (key == "engine") {
      d->engine = restOf(words);
    } else if (key == "memory") {
      std::string v;
      words >> v;
      d->memoryWords = number(v);
    } else if (key == "attr" || key == "identity" || key == "version-a" || key == "version-b") {
      std::string v;
      words >> v;
      std::uint32_t &field = key == "attr"        ? d->attr
                             : key == "identity"  ? d->identity
                             : key == "version-a" ? d->versionA
                                                  : d->versionB;
      field = number(v);
    } else if (key == "ver-pair") {
      std::string major, minor;
      words >> major >> minor;
      d->verMajor = static_cast<std::uint16_t>(number(major));
      d->verMinor = static_cast<std::uint16_t>(number(minor));
    } else if (key == "preload") {
      std::string v;
      while (words >> v) d->preload.push_back(number(v));
    } else if (key == "sound") {
      d->soundOutput = restOf(words);
    } else if (key == "sound-events") {
      d->soundEvents = restOf(words);
    } else if (key == "sound-rate") {
      std::string v;
      words >> v;
      d->soundRate = number(v);
    } else if (key == "serving") {
      words >> d->servingLibrary >> d->servingEntry;
    }
  }
}

}  // namespace

// The first call for a tag builds its manager; later calls return that same one and do not look at
// `envName` again.
Manager &manager(const char *tag, const char *envName) {
  auto &slot = registry()[tag];
  if (slot) return *slot;
  slot = std::make_unique<Manager>();
  Manager &m = *slot;
  m.tag = tag;
  m.grants = {KORVA_ENUM_IFACE_VERSION, KORVA_DEV_IFACE_V0, KORVA_DEV_IFACE_V1, KORVA_DEV_IFACE_V2,
              KORVA_DEV_IFACE_V3};
  // Set before the configuration is read, so a "log" line there overrides the environment.
  if (const char *log = std::getenv("TARVO_MANAGER_LOG"); log != nullptr) m.logPath = log;
  const char *path = std::getenv(envName);
  if (path != nullptr && path[0] != '\0') {
    readConfig(m, path);
  } else {
    m.devices.emplace_back();
  }
  for (Device &d : m.devices) {
    // Done only after the whole file is read, so "memory" may stand after "preload" in a device's
    // section. A preload that does not fit is dropped, since the answer 0 is ignored.
    d.freeWords = d.memoryWords;
    for (std::uint32_t words : d.preload) (void)sampleStore(m, d, words);
  }
  return m;
}

void logLine(const Manager &m, const std::string &text) {
  if (m.logPath.empty()) return;
  if (FILE *f = std::fopen(m.logPath.c_str(), "a"); f != nullptr) {
    std::fprintf(f, "%s %s\n", m.tag.c_str(), text.c_str());
    std::fclose(f);
  }
}

// Passes the answer through, so a caller can log a call and return its result in one expression.
std::uint32_t logged(const Manager &m, const std::string &call, std::uint32_t answer) {
  logLine(m, call + " = " + std::to_string(answer));
  return answer;
}

// Gives the failure code configured for this call, or 0 for none. `call` may carry its arguments,
// as the name ends at the first "(". Every call is counted, with or without a configured failure.
std::uint32_t injected(Manager &m, const std::string &call) {
  const auto name = call.substr(0, call.find('('));
  const std::uint32_t seen = callCounts()[m.tag + " " + name]++;
  for (const Failure &f : m.failures) {
    // `seen` is the count before this call: with a skip of 2, calls one and two (seen 0 and 1)
    // pass, and the third and all later ones fail.
    if (f.call == name && seen >= f.skip) return f.code;
  }
  return 0;
}

void putText(char *field, std::size_t size, const std::string &text) {
  std::memset(field, 0, size);
  // Text that fills the field, or is cut to fit it, gets no terminator; shorter text is followed
  // by zeros.
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

std::string hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", value);
  return buffer;
}

// Stores a silent 16-bit sample of `words` points, or returns 0 when there is no room. Its data is
// complete from the start, so sampleChunk cannot append points to it.
std::uint32_t sampleStore(Manager &m, Device &d, std::uint32_t words) {
  if (words > d.freeWords) return 0;
  d.freeWords -= words;
  const std::uint32_t handle = m.nextSampleHandle++;
  d.samples.push_back({handle, words, words * 2, 16, std::vector<std::uint8_t>(words * 2u)});
  return handle;
}

bool sampleFree(Device &d, std::uint32_t handle) {
  for (std::size_t i = 0; i < d.samples.size(); ++i) {
    if (d.samples[i].handle == handle) {
      d.freeWords += d.samples[i].words;
      d.samples.erase(d.samples.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

// Drops only the image; the held samples, free memory and playing list stay as they are.
void deviceClear(Device &d) { d.lastImage.clear(); }

// Answers 0 when the record is accepted, else 1. Each start adds an entry and each stop removes
// one, so a sample started twice needs two stops.
std::uint32_t samplePlay(Device &d, const MgrPlayRecord &record) {
  auto &playing = d.playing;
  if (record.kind == 0xFFFFFFFF) {
    const auto it = std::find(playing.begin(), playing.end(), record.sampleHandle);
    if (it == playing.end()) return 1;
    playing.erase(it);
    return 0;
  }
  const bool looped = record.loopStart != 0 || record.loopEnd != 0;
  if (record.kind == 0) {
    const Device::Held *held = nullptr;
    for (const Device::Held &h : d.samples) {
      if (h.handle == record.sampleHandle) held = &h;
    }
    if (held == nullptr) return 1;
    // Measured on the data received so far, not on totalBytes: 300 bytes at 24 bits are 100
    // points, and a loop may end at 100 but not at 101.
    const std::uint32_t points = static_cast<std::uint32_t>(held->data.size()) / (held->bits / 8u);
    if (looped && (record.loopStart >= record.loopEnd || record.loopEnd > points)) return 1;
  } else if (record.kind != 1 || record.romStart > record.romEnd) {
    return 1;
  }
  playing.push_back(record.sampleHandle);
  return 0;
}

// Takes one chunk of a sample's data. A handle of 0xFFFFFFFF opens a new sample, whose handle is
// written back into `chunk`; the chunks that follow must carry that handle, and their data is
// appended in order of arrival.
std::uint32_t sampleChunk(Manager &m, Device &d, std::uint8_t *chunk) {
  MgrSampleChunk header;
  std::memcpy(&header, chunk, sizeof header);
  // byteCount includes the header, so its lower bound must hold before the subtraction below,
  // which would otherwise wrap to a huge size.
  if (header.byteCount < sizeof header || header.byteCount > MGR_SAMPLE_CHUNK_SIZE ||
      header.one20 != 1 || header.one32 != 1 || header.reserved4 != 0) {
    return 1;
  }
  // Must come before the divisions: with 16 or 24 bits the divisor is 2 or 3, never 0.
  if (header.bitsPerPoint != 16 && header.bitsPerPoint != 24) return MGR_ANSWER_NOT_SUPPORTED;
  const std::uint32_t dataBytes = header.byteCount - static_cast<std::uint32_t>(sizeof header);
  if (dataBytes % (header.bitsPerPoint / 8u) != 0) return 1;
  Device::Held *held = nullptr;
  if (header.sampleHandle == 0xFFFFFFFF) {
    if (header.totalBytes % (header.bitsPerPoint / 8u) != 0 || dataBytes > header.totalBytes)
      return 1;
    // Rounds up to whole 16-bit words: three 24-bit points are 9 bytes and take 5 words.
    const std::uint32_t words = header.totalBytes / 2 + header.totalBytes % 2;
    if (words > d.freeWords) return MGR_ANSWER_NO_ROOM;
    // Memory is taken only after every check has passed, so a refused chunk changes nothing.
    d.freeWords -= words;
    d.samples.push_back({m.nextSampleHandle++,
                         words,
                         header.totalBytes,
                         header.bitsPerPoint,
                         {},
                         header.sampleRate});
    held = &d.samples.back();
    held->data.reserve(header.totalBytes);
    header.sampleHandle = held->handle;
    header.roomChecked = 1;
    // `header` is a copy, so the new handle and roomChecked reach the caller only through this
    // write.
    std::memcpy(chunk, &header, sizeof header);
  } else {
    for (Device::Held &h : d.samples) {
      if (h.handle == header.sampleHandle) held = &h;
    }
    // Later chunks must repeat the size and bit depth of the first and may not overrun the total.
    // The sample rate is not compared; the first chunk's stays.
    if (held == nullptr || held->totalBytes != header.totalBytes ||
        held->bits != header.bitsPerPoint || held->data.size() + dataBytes > held->totalBytes) {
      return 1;
    }
  }
  held->data.insert(held->data.end(), chunk + sizeof header, chunk + sizeof header + dataBytes);
  return 0;
}

namespace {
// Reads a hydra image as an independent reader of the SoundFont 2.01 pdta layout; 0 when it is
// well formed and every RAM sample header points into memory this device holds, else 1.
std::uint32_t hydraCheck(const Device &d, const std::uint8_t *image) {
  auto u16 = [](const std::uint8_t *p) { return std::uint32_t{tarvoGetU16LE(p)}; };
  auto u32 = [](const std::uint8_t *p) { return tarvoGetU32LE(p); };
  if (u32(image) != 0 || std::memcmp(image + 4, "LIST", 4) != 0 ||
      std::memcmp(image + 12, "pdta", 4) != 0)
    return 1;
  // The size counts the "pdta" id, hence at least 4. No buffer length is passed in, so the caller
  // must supply memory that is readable for 12 + size bytes.
  const std::uint32_t size = u32(image + 8);
  if (size < 4 || size > MGR_HYDRA_IMAGE_SIZE - 12) return 1;
  const std::uint32_t end = 12 + size;
  struct Part {
    const char *id;
    std::uint32_t recordSize;
    const std::uint8_t *data;
    std::uint32_t count;
  } parts[9] = {{"phdr", 38, nullptr, 0}, {"pbag", 4, nullptr, 0},  {"pmod", 10, nullptr, 0},
                {"pgen", 4, nullptr, 0},  {"inst", 22, nullptr, 0}, {"ibag", 4, nullptr, 0},
                {"imod", 10, nullptr, 0}, {"igen", 4, nullptr, 0},  {"shdr", 46, nullptr, 0}};
  std::uint32_t pos = 16;
  for (Part &p : parts) {
    // The sub-chunks must come in the order of `parts`. `pos` never passes `end`, because `n` is
    // checked against what is left, so this unsigned subtraction cannot wrap.
    if (end - pos < 8 || std::memcmp(image + pos, p.id, 4) != 0) return 1;
    const std::uint32_t n = u32(image + pos + 4);
    if (n > end - pos - 8 || n % p.recordSize != 0 || n / p.recordSize == 0) return 1;
    p.data = image + pos + 8;
    p.count = n / p.recordSize;
    pos += 8 + n;
  }
  if (pos != end) return 1;
  // Headers and bags of one side: indices rise and the terminal records close the lists.
  auto side = [&](const Part &hdr, std::uint32_t bagAt, const char *terminal, const Part &bag,
                  const Part &mod, const Part &gen, std::uint32_t targetOper,
                  std::uint32_t targetCount) {
    // Needs at least one real record before the terminal one, whose name is compared on its first
    // three letters only.
    if (hdr.count < 2 || std::memcmp(hdr.data + (hdr.count - 1) * hdr.recordSize, terminal, 3) != 0)
      return false;
    for (std::uint32_t i = 0; i + 1 < hdr.count; ++i) {
      if (u16(hdr.data + i * hdr.recordSize + bagAt) >
          u16(hdr.data + (i + 1) * hdr.recordSize + bagAt))
        return false;
    }
    // The terminal header must point at the terminal bag: with one preset and one zone there are 2
    // bags, so "EOP" carries index 1.
    if (u16(hdr.data + (hdr.count - 1) * hdr.recordSize + bagAt) != bag.count - 1) return false;
    for (std::uint32_t i = 0; i + 1 < bag.count; ++i) {
      if (u16(bag.data + 4 * i) > u16(bag.data + 4 * (i + 1)) ||
          u16(bag.data + 4 * i + 2) > u16(bag.data + 4 * (i + 1) + 2)) {
        return false;
      }
    }
    // In the same way the terminal bag must point at the last generator and modulator: with 6
    // generator records its first index is 5.
    if (u16(bag.data + 4 * (bag.count - 1)) != gen.count - 1 ||
        u16(bag.data + 4 * (bag.count - 1) + 2) != mod.count - 1) {
      return false;
    }
    for (std::uint32_t i = 0; i + 1 < gen.count; ++i) {
      // A generator that links to an instrument or sample must name a real record: with one
      // instrument besides "EOI" targetCount is 1, and only index 0 passes.
      if (u16(gen.data + 4 * i) == targetOper && u16(gen.data + 4 * i + 2) >= targetCount)
        return false;
    }
    return true;
  };
  // Presets link to instruments through generator 41, instruments to samples through 53. The bag
  // index lies at byte 24 of a phdr record and at byte 20 of an inst record.
  if (!side(parts[0], 24, "EOP", parts[1], parts[2], parts[3], 41, parts[4].count - 1)) return 1;
  if (!side(parts[4], 20, "EOI", parts[5], parts[6], parts[7], 53, parts[8].count - 1)) return 1;
  const Part &shdr = parts[8];
  if (std::memcmp(shdr.data + (shdr.count - 1) * 46, "EOS", 3) != 0) return 1;
  for (std::uint32_t i = 0; i + 1 < shdr.count; ++i) {
    const std::uint8_t *h = shdr.data + 46 * i;
    // The top bit of the sample type marks a ROM sample, which has no data in device memory to
    // check against.
    if ((u16(h + 44) & 0x8000) != 0) continue;
    const Device::Held *held = nullptr;
    for (const Device::Held &x : d.samples) {
      if (x.handle == u32(h + 20)) held = &x;
    }
    if (held == nullptr) return 1;
    const std::uint32_t points = static_cast<std::uint32_t>(held->data.size()) / (held->bits / 8u);
    const std::uint32_t endPoint = u32(h + 24), loopStart = u32(h + 28), loopEnd = u32(h + 32);
    // All three are offsets from the sample's first point. Because the held data is measured as it
    // stands, a header reaching beyond the chunks received so far is refused.
    if (endPoint > points || loopStart > loopEnd || loopEnd > endPoint) return 1;
  }
  return 0;
}

}  // namespace

// Replaces the last image only when the new one passes the check, so a refused image leaves the
// former in place. The copy keeps the 12 bytes before "pdta", which assembleBank skips.
std::uint32_t hydraLoad(Device &d, const std::uint8_t *image) {
  if (hydraCheck(d, image) != 0) return 1;
  const std::uint32_t size = 12 + tarvoGetU32LE(image + 8);
  d.lastImage.assign(image, image + size);
  return 0;
}

// With several loaded devices this picks the last in device order, not the latest loaded. The
// pointer refers to the device's own vector, so its contents change with the next load or clear.
const std::vector<std::uint8_t> *lastImage(Manager &m) {
  const std::vector<std::uint8_t> *found = nullptr;
  for (const Device &d : m.devices) {
    if (!d.lastImage.empty()) found = &d.lastImage;
  }
  return found;
}

// One counter per manager hands out the handles for all its devices, so a handle alone is enough
// to search by. The pointer is good only until that device's samples are added to or freed.
const Device::Held *heldSample(Manager &m, std::uint32_t handle) {
  for (const Device &d : m.devices) {
    for (const Device::Held &h : d.samples) {
      if (h.handle == handle) return &h;
    }
  }
  return nullptr;
}

}  // namespace substitute
