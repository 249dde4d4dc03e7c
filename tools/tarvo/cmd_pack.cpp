// tarvo pack: a bank built again from the tree tarvo unpack writes, through the engine's
// editing calls. The whole tree is read and checked first; any fault is reported with its file
// and place, and then nothing is written.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "gen_values.h"
#include "info_table.h"
#include "mod_words.h"
#include "progress.h"
#include "text.h"
#include "tree_files.h"
#include "tree_json.h"
#include "tree_records.h"
#include "work_pool.h"

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;

// ---- The tree as read ----

struct GenSpec {
  // The generator's number. readGen refuses 41, 43, 44 and 53, so ranges and targets reach the
  // bank through ZoneSpec's other fields and not through this list.
  std::uint16_t oper;
  // The 16-bit word as the bank stores it. A signed amount is kept in two's complement: -100
  // becomes 65436.
  std::uint16_t amount;
};

// The range defaults cover 0 to 127, so a zone without "key" or "velocity" in the tree plays over
// the full range. readRange overwrites them only with a valid pair.
struct ZoneSpec {
  bool global = false;
  // Stays empty for a global zone, which Packer makes through newGlobal without looking up a
  // target.
  std::string target;  // the key of the instrument or sample
  std::uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
  // Kept in the order of the JSON array. Packer::zones walks the list backwards when it sets them.
  std::vector<GenSpec> gens;
  std::vector<SFModRec> mods;
};

// One shape serves instruments and presets, so readOwner and Packer::zones can handle both. For an
// instrument, the fields marked as presets only keep their zeros.
struct OwnerSpec {
  // The path inside the tree, used in fault and error messages. For an instrument it has the form
  // "instruments/KEY.json", and Packer::run cuts KEY out of it again.
  std::string file;
  std::string name;
  std::uint16_t bank = 0, preset = 0;  // presets only
  // Presets only: the library, genre and morphology fields of the header.
  std::uint32_t library = 0, genre = 0, morphology = 0;
  std::vector<ZoneSpec> zones;
};

// The rom flag decides which fields count: a ROM sample uses start and end, any other uses audio,
// audioShown, audioStamp and frames.
struct SampleSpec {
  std::string key, file;
  std::string name;
  bool rom = false;
  std::string audio;                    // the audio file's path (RAM samples)
  std::string audioShown;               // its path in the tree
  std::optional<FileStamp> audioStamp;  // the audio file as the check read it
  // The length libsndfile reported during the check. It serves the loop warning; the points that
  // get packed come from the import itself.
  std::int64_t frames = 0;
  std::uint32_t start = 0, end = 0;  // ROM samples
  // For a ROM sample these are absolute positions. For a RAM sample they count from its first
  // point and may be negative, so a signed 64-bit type is needed to hold both forms.
  std::int64_t loopStart = 0, loopEnd = 0;
  std::uint32_t rate = 0;
  std::uint8_t pitch = 60;
  std::int8_t correction = 0;
  std::uint16_t type = 1;
  // Empty when the JSON says null. Otherwise it is the key of another sample, which need not name
  // this one back.
  std::optional<std::string> partner;
};

// item->isVersion tells which of the other two fields holds the value: version for a version item,
// text for the rest.
struct InfoSpec {
  // Points into the kInfoItems table and is not owned. readInfo adds an entry only after it has
  // found the item, so it is not null in a finished tree.
  const InfoItemSpec *item;
  std::string text;
  std::uint16_t version[2] = {0, 0};
};

// The result of the reading and the input of the building. It may be incomplete when faults were
// recorded, so runPack gives it to Packer only when the fault list is empty.
struct Tree {
  // The major number is in the high 16 bits and the minor in the low ones: 0x20001 is 2 and 1,
  // shown as 2.01.
  std::uint32_t version = 0x20001;
  std::vector<InfoSpec> info;
  std::vector<OwnerSpec> presets, instruments;
  std::vector<SampleSpec> samples;
  std::vector<ForeignChunk> chunks;
};

// Reads the tree into plain structs without touching a bank. Faults in the tree are added to the
// caller's list instead of thrown, and reading goes on where it can, so one run reports as many as
// possible. The key sets grow during read(), so an object is meant for one call.
class TreeReader {
 public:
  TreeReader(std::string root, std::vector<TreeFault> *faults)
      : root_(std::move(root)), faults_(faults) {}

  // The order matters: zones are checked against sampleKeys_ and instrKeys_, so samples come
  // before instruments and instruments before presets. The checks across files come after the
  // lists they need are complete.
  Tree read() {
    Tree tree;
    const auto doc = readTreeJson(root_, "bank.json", faults_);
    if (!doc) return tree;
    JsonReader r("bank.json", faults_);
    if (!r.expectObject(
            *doc, "",
            {"format", "version", "info", "presets", "instruments", "samples", "foreignChunks"}))
      return tree;
    // A wrong format is recorded but does not end the reading, so faults further on are reported
    // in the same run.
    if (const auto f = r.string(*doc, "", "format"); f && *f != kTreeFormat)
      r.fault("/format", "\"" + *f + "\" is not \"" + std::string(kTreeFormat) + "\"");
    if (const auto v = r.string(*doc, "", "version")) {
      const auto code = saveVersionCode(*v);
      if (code) {
        tree.version = *code;
      } else {
        r.fault("/version", "\"" + *v + "\" is not a version: 2.00, 2.01 or 2.04");
      }
    }
    if (const Json *info = r.member(*doc, "", "info", false)) readInfo(r, *info, &tree);
    // Samples first: the instruments' zones name them.
    for (const std::string &key : keyList(r, *doc, "samples")) {
      readSample(key, &tree);
      // The key is kept even when readSample failed. Otherwise one broken sample file would also
      // bring an "unknown sample" fault for each zone that names it.
      sampleKeys_.insert(key);
    }
    for (const std::string &key : keyList(r, *doc, "instruments")) {
      // Entered whether or not the file below can be read, for the same reason as the sample keys:
      // zones in presets should not be blamed for a fault in the instrument's file.
      instrKeys_.insert(key);
      OwnerSpec o;
      if (readOwner("instruments/" + key + ".json", false, &o)) tree.instruments.push_back(o);
    }
    // Presets are listed by their path in the tree, unlike samples and instruments, whose entries
    // are bare keys that zones refer to.
    for (const std::string &file : keyList(r, *doc, "presets")) {
      OwnerSpec o;
      if (readOwner(file, true, &o)) tree.presets.push_back(o);
    }
    // A sample may name a partner listed after it, so partners can be checked only now that the
    // sample keys are complete.
    checkPartners(tree);
    checkNumbers(tree);
    if (const Json *chunks = r.member(*doc, "", "foreignChunks", false))
      readChunks(r, *chunks, &tree);
    return tree;
  }

 private:
  // Files a tree names stay inside the tree: a relative path without "." or ".." parts (the
  // keys of instruments and samples are single names); a tree from elsewhere cannot make pack
  // read other files.
  static bool insideTree(const std::string &path, bool singleName) {
    // A leading slash would make the path absolute. A backslash is refused anywhere, since some
    // systems take it as a separator that the loop below would not split on.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    std::size_t from = 0;
    for (;;) {
      const std::size_t slash = path.find('/', from);
      // At the last part slash is npos; the count is then larger than what is left, and substr
      // stops at the end. "a/b" gives "a" and "b", while "a/" gives an empty last part and is
      // refused.
      const std::string part = path.substr(from, slash - from);
      if (part.empty() || part == "." || part == "..") return false;
      if (slash == std::string::npos) return true;
      // Reached only when a slash follows the part, so a single name such as "piano" has already
      // returned true and "piano/soft" ends here.
      if (singleName) return false;
      from = slash + 1;
    }
  }

  // Returns the usable entries in the order of the file. A bad or repeated entry is reported at
  // its index and left out, so the callers do not try to read it.
  std::vector<std::string> keyList(const JsonReader &r, const Json &doc, const char *member) {
    std::vector<std::string> keys;
    const Json *list = r.member(doc, "", member);
    if (list == nullptr) return keys;
    const std::string at = pointerTo("", member);
    if (!list->is_array()) {
      r.fault(at, "expected an array of file names");
      return keys;
    }
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json &v = (*list)[i];
      if (!v.is_string() || v.get<std::string>().empty()) {
        r.fault(pointerTo(at, i), "expected a file name");
      } else if (!insideTree(v.get<std::string>(), std::string(member) != "presets")) {
        r.fault(pointerTo(at, i),
                "\"" + v.get<std::string>() + "\" does not name a file inside the tree");
      } else if (!seen.insert(v.get<std::string>()).second) {
        r.fault(pointerTo(at, i), "\"" + v.get<std::string>() + "\" is listed twice");
      } else {
        keys.push_back(v.get<std::string>());
      }
    }
    return keys;
  }

  // Adds one InfoSpec for each member that passes. A member with a fault is reported and skipped,
  // and the loop goes on to the next.
  void readInfo(const JsonReader &r, const Json &info, Tree *tree) {
    if (!info.is_object()) {
      r.fault("/info", "expected an object of INFO items");
      return;
    }
    for (auto it = info.begin(); it != info.end(); ++it) {
      const std::string at = pointerTo("/info", it.key());
      const InfoItemSpec *item = nullptr;
      for (const InfoItemSpec &s : kInfoItems) {
        // Item 1 is the bank's version, which Packer::run sets from the top-level "version".
        // Leaving it out here keeps the tree from giving it in two places.
        if (it.key() == s.id && s.number != 1) item = &s;
      }
      if (item == nullptr) {
        r.fault(at, "\"" + it.key() + "\" is not an INFO item (the version is \"version\")");
        continue;
      }
      InfoSpec descr{item, {}, {0, 0}};
      if (item->isVersion) {
        // The extra %c detects text after the minor number: "2.1" fills two fields and is
        // accepted, while "2.1x" fills three and is refused. The 65535 limit lets both numbers fit
        // the 16-bit words below.
        unsigned major = 0, minor = 0;
        char tail = 0;
        if (!it.value().is_string() ||
            std::sscanf(it.value().get<std::string>().c_str(), "%u.%u%c", &major, &minor, &tail) !=
                2 ||
            major > 65535 || minor > 65535) {
          r.fault(at, "expected a version \"MAJOR.MINOR\"");
          continue;
        }
        descr.version[0] = static_cast<std::uint16_t>(major);
        descr.version[1] = static_cast<std::uint16_t>(minor);
      } else if (it.value().is_string()) {
        descr.text = it.value().get<std::string>();
      } else if (it.value().is_object() && it.value().contains("bytes") &&
                 it.value()["bytes"].is_string() &&
                 bytesOfHex(it.value()["bytes"].get<std::string>())) {
        // The bytes form carries text that a JSON string cannot hold as it stands. The condition
        // above has already decoded the digits once, so the result is known to exist.
        descr.text = *bytesOfHex(it.value()["bytes"].get<std::string>());
      } else {
        r.fault(at, "expected a string (or {\"text\", \"bytes\"} with the bytes in hexadecimal)");
        continue;
      }
      // The 1 added stands for the closing zero, so an item with a maxBytes of 256 takes 255 bytes
      // of text. A zero byte inside is refused because Packer passes the text as a C string, which
      // would end there.
      if (!item->isVersion &&
          (descr.text.size() + 1 > item->maxBytes || descr.text.find('\0') != std::string::npos)) {
        r.fault(at, format("out of range: %s holds at most %u bytes and no zero byte", item->id,
                           item->maxBytes - 1));
        continue;
      }
      tree->info.push_back(descr);
    }
  }

  // Reads one sample file and checks its audio file too. After a bad field it goes on to the
  // others so that their faults are reported as well, and ok decides at the end whether the sample
  // joins the tree.
  void readSample(const std::string &key, Tree *tree) {
    const std::string file = "samples/" + key + ".json";
    const auto doc = readTreeJson(root_, file, faults_);
    if (!doc) return;
    JsonReader r(file, faults_);
    if (!r.expectObject(*doc, "",
                        {"name", "nameBytes", "rom", "file", "bits", "start", "end", "loopStart",
                         "loopEnd", "rate", "originalPitch", "correction", "type", "partner"}))
      return;
    SampleSpec s;
    s.key = key;
    s.file = file;
    bool ok = true;
    // Stores a value that was read, or clears ok when there is none. The cast narrows to the type
    // of the field, so the bounds given to r.integer must fit that type: 0 to 255 for pitch, -128
    // to 127 for correction.
    auto need = [&](auto v, auto *out) {
      if (!v) {
        ok = false;
        return;
      }
      *out = static_cast<std::remove_reference_t<decltype(*out)>>(*v);
    };
    if (const auto n = r.name(*doc, "")) {
      s.name = *n;
    } else {
      ok = false;
    }
    const auto rom = r.boolean(*doc, "", "rom", false);
    s.rom = rom.value_or(false);
    if (s.rom) {
      need(r.integer(*doc, "", "start", 0, 0xFFFFFFFF), &s.start);
      need(r.integer(*doc, "", "end", 0, 0xFFFFFFFF), &s.end);
      need(r.integer(*doc, "", "loopStart", 0, 0xFFFFFFFF), &s.loopStart);
      need(r.integer(*doc, "", "loopEnd", 0, 0xFFFFFFFF), &s.loopEnd);
    } else {
      // Loop points of a RAM sample are offsets from its first point, so they may lie before it.
      // The span allows any distance between two 32-bit positions.
      const std::int64_t span = 0xFFFFFFFFll;
      need(r.integer(*doc, "", "loopStart", -span, span), &s.loopStart);
      need(r.integer(*doc, "", "loopEnd", -span, span), &s.loopEnd);
      // Checked but not stored: the depth of the packed sample follows from the audio file, not
      // from this member.
      r.integer(*doc, "", "bits", 16, 24, false);
      if (const auto audio = r.string(*doc, "", "file")) {
        s.audio = root_ + "/samples/" + *audio;
        s.audioShown = "samples/" + *audio;
        if (audio->find('/') != std::string::npos || audio->find('\\') != std::string::npos) {
          r.fault("/file", "the audio file lies beside the JSON file: a name without '/'");
          ok = false;
        } else {
          // checkAudio stands first in the expression so that it runs, and reports its faults,
          // even when an earlier field has cleared ok.
          ok = checkAudio(r, &s) && ok;
        }
      } else {
        ok = false;
      }
    }
    need(r.integer(*doc, "", "rate", 0, 0xFFFFFFFF), &s.rate);
    need(r.integer(*doc, "", "originalPitch", 0, 255), &s.pitch);
    need(r.integer(*doc, "", "correction", -128, 127), &s.correction);
    if (const Json *type = r.member(*doc, "", "type")) {
      if (const auto t = sampleTypeOf(*type)) {
        s.type = *t;
        // Bit 0x8000 marks a ROM sample in the SoundFont type word, so 0x8001 is a mono ROM sample
        // and needs "rom" to be true. ok stays set here, but the recorded fault is enough to keep
        // the pack from starting.
        if (((s.type & 0x8000) != 0) != s.rom)
          r.fault("/type", s.rom ? "a ROM sample's type starts with \"rom\""
                                 : "only a ROM sample has a \"rom\" type");
      } else {
        r.fault("/type",
                "expected mono, left, right or linked (\"rom ...\" for a ROM sample) "
                "or a number to 65535");
        ok = false;
      }
    } else {
      ok = false;
    }
    // The member has to be present; null is how a sample says that it has no partner.
    if (const Json *partner = r.member(*doc, "", "partner")) {
      if (partner->is_string()) {
        s.partner = partner->get<std::string>();
      } else if (!partner->is_null()) {
        r.fault("/partner", "expected the file name of a sample, or null");
        ok = false;
      }
    }
    // The warnings wait for a sample without failed fields, since a field left at its default
    // could give a misleading one.
    if (ok) warnOfOddSample(s);
    if (ok) tree->samples.push_back(s);
  }

  // What a bank may hold and so a tree too (pack builds it as it stands), but no player plays
  // as meant: said on standard error, the pack goes on.
  static void warnOfOddSample(const SampleSpec &s) {
    auto warn = [&](const char *pointer, const std::string &text) {
      std::fprintf(stderr, "tarvo pack: %s: %s: warning: %s\n", forTerminal(s.file).c_str(),
                   pointer, forTerminal(text).c_str());
    };
    if (s.rate == 0) warn("/rate", "a sample rate of 0");
    // A ROM sample has no audio file, so frames is 0 and says nothing about where its loop may
    // lie.
    if (s.rom) return;
    // The loop end is the point after the loop, so it may equal the length: with 1000 frames an
    // end of 1000 passes and 1001 brings the warning. An empty loop, with start and end equal,
    // passes too.
    if (s.loopStart < 0 || s.loopEnd > s.frames || s.loopStart > s.loopEnd) {
      warn("/loopStart",
           format("the loop %lld-%lld lies outside the sample's %lld points",
                  static_cast<long long>(s.loopStart), static_cast<long long>(s.loopEnd),
                  static_cast<long long>(s.frames)));
    }
  }

  // Opens the audio file just far enough to learn its channels and length; the points are read
  // later, during the packing. It fills audioStamp and frames on the way.
  bool checkAudio(const JsonReader &r, SampleSpec *s) {
    const std::string &path = s->audio;
    const std::string &shown = s->audioShown;
    // An empty string means no objection. "missing" is handled apart so that the message can name
    // the audio file.
    const std::string refused = treeFileFault(root_, shown);
    if (refused == "missing") {
      r.fault("/file", "missing audio file " + shown);
      return false;
    }
    if (!refused.empty()) {
      r.fault("/file", refused);
      return false;
    }
    // Taken before the file is opened, so a change made while libsndfile reads it also shows when
    // Packer compares the stamps after the import.
    s->audioStamp = fileStampOf(path);
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
      r.fault("/file", shown + " is not an audio file libsndfile reads: " + sf_strerror(nullptr));
      return false;
    }
    sf_close(f);
    if (info.channels != 1) {
      r.fault("/file",
              format("%s has %d channels; a sample's file is mono", shown.c_str(), info.channels));
      return false;
    }
    s->frames = info.frames;
    return true;
  }

  // Reads a preset or an instrument; the flag chooses the members expected and the kind of target
  // its zones name. Returns true only when no fault was added after the file was parsed, so a
  // partly read owner does not join the tree.
  bool readOwner(const std::string &file, bool preset, OwnerSpec *o) {
    const auto doc = readTreeJson(root_, file, faults_);
    if (!doc) return false;
    JsonReader r(file, faults_);
    // The helpers below report faults without returning a result, so the growth of the list is
    // what tells whether this file had any.
    const std::size_t before = faults_->size();
    if (preset) {
      if (!r.expectObject(
              *doc, "",
              {"name", "nameBytes", "bank", "preset", "library", "genre", "morphology", "zones"}))
        return false;
      // The first bound is a plain byte range, and the next test then cuts it to 0 to 128 plus
      // 255: 128 and 255 pass, 129 is reported.
      const auto bank = r.integer(*doc, "", "bank", 0, 255);
      if (bank && *bank > 128 && *bank != 255)
        r.fault("/bank", format("out of range: %lld is not from 0 to 128 (or 255)",
                                static_cast<long long>(*bank)));
      o->bank = static_cast<std::uint16_t>(bank.value_or(0));
      o->preset = static_cast<std::uint16_t>(r.integer(*doc, "", "preset", 0, 127).value_or(0));
      // An absent header field counts as 0, and Packer::run leaves the header call out when the
      // three are 0.
      auto field = [&](const char *key) {
        return static_cast<std::uint32_t>(
            r.integer(*doc, "", key, 0, 0xFFFFFFFF, false).value_or(0));
      };
      o->library = field("library");
      o->genre = field("genre");
      o->morphology = field("morphology");
    } else if (!r.expectObject(*doc, "", {"name", "nameBytes", "zones"})) {
      return false;
    }
    o->file = file;
    o->name = r.name(*doc, "").value_or("");
    const Json *zones = r.member(*doc, "", "zones");
    if (zones != nullptr && !zones->is_array()) r.fault("/zones", "expected an array of zones");
    if (zones != nullptr && zones->is_array()) {
      for (std::size_t i = 0; i < zones->size(); ++i) {
        ZoneSpec z;
        readZone(r, (*zones)[i], pointerTo("/zones", i), preset, i, &z);
        o->zones.push_back(z);
      }
    }
    return faults_->size() == before;
  }

  // Reports its faults through r and returns nothing; readOwner notices them by the count. index
  // serves the rule that a global zone must be the first.
  void readZone(const JsonReader &r, const Json &node, const std::string &at, bool preset,
                std::size_t index, ZoneSpec *z) {
    const char *targetKey = preset ? "instrument" : "sample";
    if (!r.expectObject(node, at,
                        {"global", targetKey, "key", "velocity", "generators", "modulators"}))
      return;
    z->global = r.boolean(node, at, "global", false).value_or(false);
    if (z->global) {
      if (index != 0) r.fault(pointerTo(at, "global"), "only the first zone can be global");
      if (node.contains(targetKey))
        r.fault(pointerTo(at, targetKey), std::string("a global zone plays no ") + targetKey);
    } else if (const auto t = r.string(node, at, targetKey)) {
      // A preset's zones point at instruments and an instrument's at samples. Both sets hold the
      // keys listed in bank.json, including those whose own files had faults.
      const std::set<std::string> &keys = preset ? instrKeys_ : sampleKeys_;
      if (keys.count(*t) == 0) {
        r.fault(pointerTo(at, targetKey), std::string("unknown ") + targetKey + " \"" + *t +
                                              "\": bank.json lists no such " + targetKey);
      }
      z->target = *t;
    }
    readRange(r, node, at, "key", &z->keyLo, &z->keyHi);
    readRange(r, node, at, "velocity", &z->velLo, &z->velHi);
    const ZoneLevel level = preset ? ZoneLevel::kPreset : ZoneLevel::kInstrument;
    if (const Json *gens = r.member(node, at, "generators", false)) {
      const std::string gat = pointerTo(at, "generators");
      // The loop tests is_array again, so a member of the wrong kind brings this one fault and no
      // attempt to index it.
      if (!gens->is_array()) r.fault(gat, "expected an array of generators");
      for (std::size_t i = 0; gens->is_array() && i < gens->size(); ++i) {
        if (const auto g = readGen(r, (*gens)[i], pointerTo(gat, i), level)) z->gens.push_back(*g);
      }
    }
    if (const Json *mods = r.member(node, at, "modulators", false)) {
      const std::string mat = pointerTo(at, "modulators");
      if (!mods->is_array()) r.fault(mat, "expected an array of modulators");
      for (std::size_t i = 0; mods->is_array() && i < mods->size(); ++i) {
        if (const auto m = readMod(r, (*mods)[i], pointerTo(mat, i))) z->mods.push_back(*m);
      }
    }
  }

  // Leaves lo and hi untouched when the member is absent or wrong, so they keep the full range
  // from ZoneSpec.
  void readRange(const JsonReader &r, const Json &node, const std::string &at, const char *key,
                 std::uint8_t *lo, std::uint8_t *hi) {
    const Json *v = r.member(node, at, key, false);
    if (v == nullptr) return;
    // The tests are in this order because the later ones index the array and read the numbers as
    // unsigned. Equal ends are allowed: [60, 60] is a zone for a single key.
    const bool ok = v->is_array() && v->size() == 2 && (*v)[0].is_number_unsigned() &&
                    (*v)[1].is_number_unsigned() && (*v)[0].get<std::uint64_t>() <= 127 &&
                    (*v)[1].get<std::uint64_t>() <= 127 &&
                    (*v)[0].get<std::uint64_t>() <= (*v)[1].get<std::uint64_t>();
    if (!ok) {
      r.fault(pointerTo(at, key),
              "out of range: expected [LOW, HIGH] with 0 <= LOW <= HIGH <= 127");
      return;
    }
    *lo = static_cast<std::uint8_t>((*v)[0].get<std::uint64_t>());
    *hi = static_cast<std::uint8_t>((*v)[1].get<std::uint64_t>());
  }

  // Returns nothing when the generator cannot be used, so that a half-read one does not get into
  // the zone. The amount may come from "value", from "raw", or from both when they agree.
  std::optional<GenSpec> readGen(const JsonReader &r, const Json &node, const std::string &at,
                                 ZoneLevel level) {
    if (!r.expectObject(node, at, {"name", "value", "raw"})) return std::nullopt;
    const auto name = r.string(node, at, "name");
    if (!name) return std::nullopt;
    // The form "gen" plus digits is for numbers that have no name in the generator table. If the
    // number does have one, oper is emptied again and the generator is reported as unknown.
    std::optional<std::uint16_t> oper;
    if (name->rfind("gen", 0) == 0 && name->size() > 3 &&
        name->find_first_not_of("0123456789", 3) == std::string::npos) {
      oper = parseGenOper(name->substr(3));
      if (oper && genInfo(*oper) != nullptr) oper.reset();  // a named one goes by its name
    } else if (name->find_first_not_of("0123456789") != std::string::npos) {
      // Reached only by a name with something other than digits in it. A bare number such as "17"
      // leaves oper empty and ends in the fault below.
      oper = parseGenOper(*name);
    }
    if (!oper) {
      r.fault(pointerTo(at, "name"), "unknown generator \"" + *name + "\"");
      return std::nullopt;
    }
    // In the SoundFont format these are instrument, keyRange, velRange and sampleID. Packer sets
    // the ranges and the target from the zone's own fields, so a generator of these kinds would
    // say the same thing twice.
    if (*oper == 41 || *oper == 43 || *oper == 44 || *oper == 53) {
      r.fault(pointerTo(at, "name"), *name +
                                         " is not a generator here: the zone's \"key\", "
                                         "\"velocity\" and target say it");
      return std::nullopt;
    }
    // The bounds take in both ways to write a 16-bit word: -1 and 65535 give the same amount,
    // 0xFFFF.
    const auto raw = r.integer(node, at, "raw", -32768, 65535, false);
    std::optional<std::uint16_t> fromValue;
    if (const auto value = r.string(node, at, "value", false)) {
      try {
        fromValue = parseGenAmount(*oper, *value, level);
      } catch (const UsageError &e) {
        r.fault(pointerTo(at, "value"), std::string("out of range: ") + e.what());
        return std::nullopt;
      }
    }
    if (!raw && !fromValue) {
      // A "raw" that is present but not usable is not missing, so this message is kept for a node
      // without one.
      if (!node.contains("raw")) r.fault(pointerTo(at, "raw"), "missing (or give \"value\")");
      return std::nullopt;
    }
    // The comparison is made on 16-bit words, so a value that parses to -100 agrees with a raw of
    // -100 and also with 65436.
    if (raw && fromValue && static_cast<std::uint16_t>(*raw) != *fromValue) {
      r.fault(at, format("\"value\" (amount %d) and \"raw\" (%lld) disagree: change one and "
                         "delete the other",
                         static_cast<std::int16_t>(*fromValue), static_cast<long long>(*raw)));
      return std::nullopt;
    }
    return GenSpec{*oper, fromValue ? *fromValue : static_cast<std::uint16_t>(*raw)};
  }

  // The record is built from the words in the tree; "raw" is used just to cross-check them. m
  // starts zeroed, so an absent amountSource or transform is 0.
  std::optional<SFModRec> readMod(const JsonReader &r, const Json &node, const std::string &at) {
    if (!r.expectObject(node, at,
                        {"source", "destination", "amount", "amountSource", "transform", "raw"}))
      return std::nullopt;
    SFModRec m{};
    bool ok = true;
    // Reads one named member and turns it into its 16-bit word with the given parser. An absent
    // optional member leaves the word as it is, while an absent required one or an unknown word
    // clears ok.
    auto word = [&](const char *key, std::optional<std::uint16_t> (*parse)(const std::string &),
                    std::uint16_t *out, bool required) {
      const auto text = r.string(node, at, key, required);
      if (!text) {
        ok = ok && !required;
        return;
      }
      const auto v = parse(*text);
      if (!v) {
        r.fault(pointerTo(at, key), "unknown modulator " + std::string(key) + " \"" + *text + "\"");
        ok = false;
        return;
      }
      *out = *v;
    };
    word("source", parseModSource, &m.srcOper, true);
    word("destination", parseModDest, &m.destOper, true);
    word("amountSource", parseModSource, &m.amtSrcOper, false);
    word("transform", parseModTransform, &m.transOper, false);
    const auto amount = r.integer(node, at, "amount", -32768, 32767);
    if (!amount) return std::nullopt;
    m.amount = static_cast<std::int16_t>(*amount);
    // The test waits until the words and the amount have been looked at, so several faults in one
    // modulator are reported together.
    if (!ok) return std::nullopt;
    if (const Json *raw = r.member(node, at, "raw", false)) {
      // The words stand in the order that "raw" uses, which differs from the order of the reads
      // above: the amount comes third, before the amount source.
      const std::uint16_t words[5] = {m.srcOper, m.destOper, static_cast<std::uint16_t>(m.amount),
                                      m.amtSrcOper, m.transOper};
      bool same = raw->is_array() && raw->size() == 5;
      // same guards the index, so the loop does not start on anything but an array of five. The
      // cast to 16 bits lets an amount of -100 match a raw word written as 65436.
      for (std::size_t i = 0; same && i < 5; ++i) {
        same = (*raw)[i].is_number_integer() &&
               static_cast<std::uint16_t>((*raw)[i].get<std::int64_t>()) == words[i];
      }
      if (!same) {
        r.fault(pointerTo(at, "raw"),
                "the words and \"raw\" disagree: change one and delete the "
                "other (raw is [source, destination, amount, amount "
                "source, transform])");
        return std::nullopt;
      }
    }
    return m;
  }

  void checkPartners(const Tree &tree) {
    std::map<std::string, const SampleSpec *> byKey;
    for (const SampleSpec &s : tree.samples) byKey[s.key] = &s;
    for (const SampleSpec &s : tree.samples) {
      // The test uses the listed keys and not the samples read, so a partner whose own file is
      // faulty is not also called unknown. A partner that does not name the sample back is
      // accepted here and dealt with in Packer::samples.
      if (s.partner && sampleKeys_.count(*s.partner) == 0) {
        faults_->push_back(
            {s.file, "/partner",
             "unknown sample \"" + *s.partner + "\": bank.json lists no such sample"});
      }
    }
  }

  // A bank and preset number pair names one preset. Names may repeat (a file can hold one name
  // twice); zones name their targets by file key, which is unique.
  void checkNumbers(const Tree &tree) {
    // emplace leaves an existing entry alone, so it->second is the file that took the pair first
    // and the fault falls on the later preset.
    std::map<std::pair<int, int>, std::string> numbers;
    for (const OwnerSpec &p : tree.presets) {
      const auto [it, fresh] = numbers.emplace(std::make_pair(p.bank, p.preset), p.file);
      if (!fresh)
        faults_->push_back({p.file, "/preset", "bank and preset numbers taken by " + it->second});
    }
  }

  // Loads the foreign chunks fully into memory. The list name, the id and the file are checked for
  // each one, and an entry that cannot be used is skipped after its fault is recorded.
  void readChunks(const JsonReader &r, const Json &list, Tree *tree) {
    if (!list.is_array()) {
      r.fault("/foreignChunks", "expected an array of chunks");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = pointerTo("/foreignChunks", i);
      const Json &c = list[i];
      if (!r.expectObject(c, at, {"list", "id", "idBytes", "file"})) continue;
      ForeignChunk chunk;
      const auto l = r.string(c, at, "list");
      if (l && *l != "INFO" && *l != "sdta" && *l != "pdta" && *l != "RIFF")
        r.fault(pointerTo(at, "list"), "expected INFO, sdta, pdta or RIFF");
      // "idBytes" takes precedence when both are present, since it can express bytes that the
      // plain text cannot. Its digits are decoded next, so a four-byte id is written with eight of
      // them.
      std::optional<std::string> id =
          c.contains("idBytes") ? r.string(c, at, "idBytes") : r.string(c, at, "id");
      if (id && c.contains("idBytes")) id = bytesOfHex(*id);
      if (!id || id->size() != 4) {
        r.fault(at, "a chunk id is four bytes (\"id\", or \"idBytes\" in hexadecimal)");
        continue;
      }
      const auto file = r.string(c, at, "file");
      if (!l || !file) continue;
      // Unlike a sample key, the path of a chunk may go through subdirectories, as in "chunks/x",
      // but it has to stay below the root.
      if (!insideTree(*file, false)) {
        r.fault(pointerTo(at, "file"), "\"" + *file + "\" does not name a file inside the tree");
        continue;
      }
      const std::string refused = treeFileFault(root_, *file);
      // The stream is opened only when treeFileFault had no objection. It otherwise stays closed,
      // so the one is_open test covers both a refused path and a failed open.
      std::ifstream in;
      if (refused.empty()) in.open(root_ + "/" + *file, std::ios::binary);
      if (!in.is_open()) {
        r.fault(pointerTo(at, "file"),
                refused.empty() || refused == "missing" ? "missing chunk file " + *file : refused);
        continue;
      }
      chunk.list = *l;
      chunk.id = *id;
      chunk.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      tree->chunks.push_back(chunk);
    }
  }

  std::string root_;
  // Owned by the caller and shared with the JsonReader objects, so it has to outlive this reader.
  std::vector<TreeFault> *faults_;
  std::set<std::string> sampleKeys_, instrKeys_;
};

// ---- Building the bank ----

// The layer or split twin calls, one table per kind of zone.
struct TwinCalls {
  ZoneLevel level;
  // The untyped pointers let one table shape serve presets and instruments. Nothing checks the
  // pairing: an SFPresetHandle belongs with kLayerTwins and an SFInstrHandle with kSplitTwins, as
  // Packer::run passes them.
  SFErr (*newZone)(void *owner, void *target, SFLayerHandle *out);
  SFErr (*newGlobal)(void *owner, SFLayerHandle *out);
  SFErr (*setKeyRange)(SFLayerHandle zone, const SFGenRec *range);
  SFErr (*setVelRange)(SFLayerHandle zone, const SFGenRec *range);
  SFErr (*setGen)(SFLayerHandle zone, const SFGenRec *gen);
  SFErr (*setMod)(SFLayerHandle zone, const SFModRec *mod);
};

// For the zones of presets, whose targets are instruments. The lambdas capture nothing, so they
// convert to plain function pointers, and they restore the handle types before the call.
const TwinCalls kLayerTwins = {
    ZoneLevel::kPreset,
    [](void *o, void *t, SFLayerHandle *out) {
      return sfLayerNew(static_cast<SFPresetHandle>(o), static_cast<SFInstrHandle>(t), out);
    },
    [](void *o, SFLayerHandle *out) {
      return sfLayerNewGlobal(static_cast<SFPresetHandle>(o), out);
    },
    sfLayerSetKeyRange,
    sfLayerSetVelRange,
    sfLayerSetGen,
    sfLayerSetMod,
};

// For the zones of instruments, whose targets are samples. It fits the same table because the
// split and layer handles are one type to the compiler.
const TwinCalls kSplitTwins = {
    ZoneLevel::kInstrument,
    [](void *o, void *t, SFSplitHandle *out) {
      return sfSplitNew(static_cast<SFInstrHandle>(o), static_cast<SFSmplHandle>(t), out);
    },
    [](void *o, SFSplitHandle *out) {
      return sfSplitNewGlobal(static_cast<SFInstrHandle>(o), out);
    },
    sfSplitSetKeyRange,
    sfSplitSetVelRange,
    sfSplitSetGen,
    sfSplitSetMod,
};

// Fills a fixed field of 20 bytes: longer names are cut and shorter ones padded with zeros. A name
// of 20 bytes or more leaves no closing zero, which is why the field is read back with strnlen.
void nameField(const std::string &name, char field[20]) {
  std::memset(field, 0, 20);
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 20));
}

// The names the records of one kind show so far, as the engine compares them: the bytes before
// the first zero, at most 20. The ordinary calls refuse a name in use (or give it a copy
// number), so a record whose name an earlier one already has is made under a free name and
// then given its own through the stored-name call, which does not compare names.
class NamesMade {
 public:
  // Makes one record and returns its handle. create is called once in either case, with the wanted
  // name or a spare one, and store is needed only for a name already used. A failure in any of the
  // calls throws, with what as the message.
  template <class Handle>
  Handle make(const std::string &name, const std::function<SFErr(const char *, Handle *)> &create,
              SFErr (*store)(SFBankHandle, Handle, const char *), const Bank &bank,
              const std::string &what) {
    char field[20];
    nameField(name, field);
    const std::string shown(field, strnlen(field, 20));
    Handle h = nullptr;
    // insert tells in one step whether the name is new and, if so, remembers it for the records
    // still to come.
    if (shown_.insert(shown).second) {
      check(create(field, &h), what);
      return h;
    }
    char spare[20];
    // Tries "pack 1", "pack 2" and so on until one is not taken; it ends because shown_ is finite.
    // The spare is not added to shown_, since the record loses it again in the store call below
    // and the next repeat can use it.
    for (unsigned n = 1;; ++n) {
      nameField(format("pack %u", n), spare);
      if (shown_.count(std::string(spare, strnlen(spare, 20))) == 0) break;
    }
    check(create(spare, &h), what);
    check(store(bank.handle(), h, field), what);
    return h;
  }

 private:
  std::set<std::string> shown_;
};

// The test is case-sensitive and looks at the name alone. A file ending in ".WAV" therefore goes
// through libsndfile, and a ".wav" that holds something the engine refuses is converted after the
// first import fails.
bool isWav(const std::string &path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
}

// Ties a temporary file to a scope, so it is removed when an exception leaves the pack as well.
// Copying is deleted because two owners would remove the same path.
class TempFile {
 public:
  explicit TempFile(const std::string &forOutput) : path_(makeTempFor(forOutput)) {}
  ~TempFile() { removeQuietly(path_); }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// An audio file as a PCM WAV file of its own depth (16 bits, or 24 for deeper data), in blocks.
void audioToWav(const std::string &in, const std::string &out) {
  SF_INFO info{};
  SNDFILE *src = sf_open(in.c_str(), SFM_READ, &info);
  if (src == nullptr) throw ToolError("cannot read " + in + ": " + sf_strerror(nullptr));
  // The format is the one this open reads, not the one the check found: the file may have
  // changed since.
  if (info.channels != 1) {
    sf_close(src);
    throw ToolError(in + " changed while the tree was packed (it has " +
                    std::to_string(info.channels) + " channels now); nothing written");
  }
  const int sub = info.format & SF_FORMAT_SUBMASK;
  // 8-bit data is widened to 16 bits. Whatever else is not 16-bit PCM, compressed and
  // floating-point data included, is written with 24.
  const bool sixteen =
      sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8;
  SF_INFO outInfo{};
  outInfo.samplerate = info.samplerate;
  outInfo.channels = 1;
  outInfo.format = SF_FORMAT_WAV | (sixteen ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  SNDFILE *dst = sf_open(out.c_str(), SFM_WRITE, &outInfo);
  if (dst == nullptr) {
    sf_close(src);
    throw ToolError("cannot write " + out + ": " + sf_strerror(nullptr));
  }
  sf_command(dst, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Integer PCM is copied as integers, point for point. Anything else (floating point, the
  // compressed formats) is read as values of full scale 1.0 and made integers here: libsndfile
  // reads float data as integers either unscaled (every point 0, 1 or -1) or scaled to the
  // file's peak.
  const bool integerPcm = sixteen || sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32;
  // Counts are in frames, and the mono check above makes a frame one value, so 65536 frames fit
  // the block exactly.
  std::vector<int> block(65536);
  std::vector<double> values(integerPcm ? 0 : 65536);
  bool failed = false;
  for (;;) {
    sf_count_t n = 0;
    if (integerPcm) {
      // libsndfile moves narrower PCM to the top of the int and takes it from there on writing: a
      // 16-bit 1 is read as 65536 and written as 1 again.
      n = sf_readf_int(src, block.data(), 65536);
    } else {
      n = sf_readf_double(src, values.data(), 65536);
      for (sf_count_t k = 0; k < n; ++k) {
        // The factor is 2 to the power 31, so 0.5 becomes 1073741824. A value of 1.0 gives
        // 2147483648, one more than an int holds, and the next lines pin it to INT32_MAX because
        // casting it would be undefined.
        const double v = std::nearbyint(values[static_cast<std::size_t>(k)] * 2147483648.0);
        block[static_cast<std::size_t>(k)] =
            v >= 2147483647.0 ? INT32_MAX : (v <= -2147483648.0 ? INT32_MIN : static_cast<int>(v));
      }
    }
    // A count of 0 ends the loop for the end of the data and for a read error alike; sf_error
    // tells them apart afterwards, and has to be asked before src is closed.
    if (n <= 0) break;
    if (sf_writef_int(dst, block.data(), n) != n) {
      failed = true;
      break;
    }
  }
  failed = failed || sf_error(src) != SF_ERR_NO_ERROR;
  sf_close(src);
  // sf_close(dst) comes first in the condition so that the file is closed even when failed is
  // already set. Its result counts too, since a close can still have data to write.
  if (sf_close(dst) != 0 || failed) throw ToolError("cannot convert " + in + " for the pack");
}

// The engine gets just an address and no size, so T must have the width of the item. That is why
// the callers cast loop points to 32 bits and pass pitch, correction and type in their own narrow
// types.
template <class T>
void setItem(const Bank &bank, SFSmplHandle s, std::uint32_t item, T value,
             const std::string &what) {
  check(sfSmplSetData(bank.handle(), s, item, &value), what);
}

// Builds the checked tree into an open bank, in memory; runPack does the saving. It holds
// references to what it is given, so the tree, bank, output path and progress must outlive it. It
// relies on a tree without faults: the key lookups use at() and report nothing useful for an
// unknown key.
class Packer {
 public:
  Packer(const Tree &tree, const Bank &bank, const std::string &out, Progress &progress)
      : tree_(tree), bank_(bank), out_(out), progress_(progress) {}

  void run() {
    for (const InfoSpec &i : tree_.info) {
      const std::string what = std::string("cannot set INFO ") + i.item->id;
      if (i.item->isVersion) {
        // A version item is passed as two 16-bit words, major first, and a text item as a C
        // string, so isVersion has to match what the engine expects for the number.
        check(sfSetINFO(bank_.handle(), i.item->number, i.version), what);
      } else {
        check(sfSetINFO(bank_.handle(), i.item->number, i.text.c_str()), what);
      }
    }
    // Splits the packed code into the same two words: 0x20004 becomes 2 and 4.
    const std::uint16_t version[2] = {static_cast<std::uint16_t>(tree_.version >> 16),
                                      static_cast<std::uint16_t>(tree_.version & 0xFFFF)};
    check(sfSetINFO(bank_.handle(), 1, version), "cannot set the version");
    // Samples must exist before the splits that play them, and instruments before the layers,
    // because the zone calls need the handles collected in samples_ and instrs_.
    samples();
    // New instruments and presets go to the head of their lists: made from the last one on,
    // they stand in the tree's order.
    for (auto it = tree_.instruments.rbegin(); it != tree_.instruments.rend(); ++it) {
      const SFInstrHandle instr = instrNames_.make<SFInstrHandle>(
          it->name,
          [&](const char *name, SFInstrHandle *out) {
            return sfInstrNew(bank_.handle(), name, nullptr, out);
          },
          tarvoInstrSetStoredName, bank_, "cannot make " + it->file);
      // Cuts the key out of the path: 12 characters for "instruments/" in front and 5 for ".json"
      // behind. "instruments/piano.json" has 22, which leaves the 5 of "piano", the name that
      // preset zones use.
      instrs_[it->file.substr(12, it->file.size() - 12 - 5)] = instr;
      zones(kSplitTwins, instr, *it,
            [&](const std::string &k) -> void * { return samples_.at(k); });
    }
    for (auto it = tree_.presets.rbegin(); it != tree_.presets.rend(); ++it) {
      const SFPresetHandle preset = presetNames_.make<SFPresetHandle>(
          it->name,
          [&](const char *name, SFPresetHandle *out) {
            return sfPresetNew(bank_.handle(), name, it->bank, it->preset, nullptr, out);
          },
          tarvoPresetSetStoredName, bank_, "cannot make " + it->file);
      // Skipped when the three fields are 0, the value readOwner also gives to absent ones.
      if (it->library != 0 || it->genre != 0 || it->morphology != 0)
        check(tarvoPresetSetHeaderFields(bank_.handle(), preset, it->library, it->genre,
                                         it->morphology),
              "cannot make " + it->file);
      zones(kLayerTwins, preset, *it,
            [&](const std::string &k) -> void * { return instrs_.at(k); });
    }
  }

 private:
  void samples() {
    // Samples come in after the ROM samples, and ROM samples at the head: both made from the
    // last one on.
    std::map<std::string, const SampleSpec *> byKey;
    for (const SampleSpec &s : tree_.samples) byKey[s.key] = &s;
    // Audio files other than WAV are decoded to WAV files by the workers, a few samples ahead
    // of the imports, which stay on this thread. The WAV files go into a ring of a few files,
    // one more than the samples in flight: sample n uses file n % size, free again once the
    // engine has read sample n - size. No file is made and deleted per sample.
    std::vector<const SampleSpec *> order;
    // Holds pointers into tree_.samples, which stays unchanged during the build, so they remain
    // valid and the position in this list is the n of the ring.
    for (auto it = tree_.samples.rbegin(); it != tree_.samples.rend(); ++it) order.push_back(&*it);
    struct Decoded {
      const std::string *wav = nullptr;  // the ring file holding the sample as WAV
      std::future<void> done;
    };
    std::vector<Decoded> decoded(order.size());
    std::vector<std::unique_ptr<TempFile>> ring;  // outlives the workers writing into it
    // Declared after ring and decoded, so it is destroyed before them, also when an error in the
    // loop throws.
    WorkPool pool;
    // With 4 threads this gives 9 files.
    ring.resize(1 + 2 * static_cast<std::size_t>(pool.threads()));
    // Creates the file of a slot on first use, so a tree of WAV or ROM samples that need no
    // conversion makes no temporary files.
    auto ringFile = [&](std::size_t n) -> const std::string * {
      std::unique_ptr<TempFile> &file = ring[n % ring.size()];
      if (file == nullptr) file = std::make_unique<TempFile>(out_);
      return &file->path();
    };
    std::size_t next = 0;
    // next is kept between the calls, so a sample is submitted at most once. ROM and .wav samples
    // are passed over and keep a null wav, which the import below takes as the sign to try the
    // file directly.
    auto ahead = [&](std::size_t upTo) {
      for (; next < order.size() && next < upTo; ++next) {
        const SampleSpec &s = *order[next];
        if (s.rom || isWav(s.audio)) continue;
        decoded[next].wav = ringFile(next);
        decoded[next].done =
            pool.submit([in = s.audio, path = *decoded[next].wav] { audioToWav(in, path); });
      }
    };
    std::size_t done = 0;
    std::uint32_t romPlace = 0xF0000000u;
    for (std::size_t i = 0; i < order.size(); ++i) {
      // With 9 slots, the first round may submit samples 0 to 8, and sample 9, which reuses the
      // file of sample 0, has to wait for the round of sample 1. By then the engine has read
      // sample 0.
      ahead(i + ring.size());
      const SampleSpec &s = *order[i];
      const std::string what = "cannot make the sample of " + s.file;
      SFSmplHandle h = nullptr;
      if (s.rom) {
        // Made at a free place first (the engine asks for ordered, unshared positions), then
        // given the positions of the tree as they stand.
        h = sampleNames_.make<SFSmplHandle>(
            s.name,
            [&](const char *name, SFSmplHandle *out) {
              return sfSmplNewROM(bank_.handle(), name, romPlace, romPlace + 1, romPlace + 2,
                                  romPlace + 3, out);
            },
            tarvoSmplSetStoredName, bank_, what);
        // Moves past the four positions just used, so the next ROM sample again starts from
        // unshared ones.
        romPlace += 4;
        setItem(bank_, h, 2, s.start, what);
        setItem(bank_, h, 3, s.end, what);
        setItem(bank_, h, 4, static_cast<std::uint32_t>(s.loopStart), what);
        setItem(bank_, h, 5, static_cast<std::uint32_t>(s.loopEnd), what);
      } else {
        progress_.phase(format("packing sample %zu/%zu: ", ++done, tree_.samples.size()) +
                        forTerminal(s.name));
        // Runs inside NamesMade::make, which chooses the name. The engine reads either the audio
        // file itself or the WAV in the ring, and its error code goes back to make for checking.
        const auto import = [&](const char *name, SFSmplHandle *out) {
          SFErr err = SF_ERR_FORMAT;
          // A null wav means no worker was given this sample. The slot is then free for the
          // fallback below, which converts on this thread when the engine answers SF_ERR_FORMAT;
          // other errors are returned as they are.
          if (decoded[i].wav == nullptr) {
            err = sfImportSmplWave(s.audio.c_str(), bank_.handle(), name, out);
            if (err == SF_ERR_FORMAT) {
              // A WAV file the engine does not take as it is (floating point, extensible, ...).
              decoded[i].wav = ringFile(i);
              audioToWav(s.audio, *decoded[i].wav);
            }
          } else {
            // Waits for the worker, and rethrows here the ToolError that audioToWav may have
            // thrown there.
            decoded[i].done.get();
          }
          if (decoded[i].wav != nullptr) {
            err = sfImportSmplWave(decoded[i].wav->c_str(), bank_.handle(), name, out);
            decoded[i].wav = nullptr;
          }
          return err;
        };
        h = sampleNames_.make<SFSmplHandle>(s.name, import, tarvoSmplSetStoredName, bank_, what);
        // The points are the file's as the check read it, or the tree changed under the pack.
        if (fileStampOf(s.audio) != s.audioStamp) {
          throw ToolError(s.audioShown + " changed while the tree was packed; nothing written");
        }
        // The engine decides where the points go, so the start is read back and the tree's offsets
        // are added to it: with a start of 1000, a loop start of 20 is stored as 1020 and one of
        // -5 as 995.
        std::uint32_t start = 0;
        check(sfSmplGetData(h, 2, sizeof start, &start), what);
        setItem(bank_, h, 4, static_cast<std::uint32_t>(start + s.loopStart), what);
        setItem(bank_, h, 5, static_cast<std::uint32_t>(start + s.loopEnd), what);
      }
      // Set after the import, so the tree's rate, pitch and correction hold over those the import
      // gave the sample.
      setItem(bank_, h, 6, s.rate, what);
      setItem(bank_, h, 7, s.pitch, what);
      setItem(bank_, h, 8, s.correction, what);
      samples_[s.key] = h;
    }
    // Pairs whose halves name each other are linked; the types are those of the tree. A
    // partner that does not name the sample back (banks with a sample link of 0 in every
    // stereo sample have them) cannot be linked: the sample keeps its type, the saved link
    // points at its partner when that is the first sample, and 0 otherwise.
    std::size_t oneSided = 0;
    for (const SampleSpec &s : tree_.samples) {
      if (!s.partner) continue;
      const SampleSpec *p = byKey.at(*s.partner);
      // A pair needs two different samples that name each other. One that names itself, or whose
      // partner names nobody or a third sample, is counted and left unlinked.
      if (p == &s || !p->partner || *p->partner != s.key) {
        ++oneSided;
        continue;
      }
      // Both are elements of tree_.samples, so comparing addresses compares their places in the
      // list. The pair is linked at the earlier half and passed over at the later one.
      if (&s > p) continue;  // linked with the first half
      // In the SoundFont type word 4 is left and 2 is right. s is taken as left when it says so or
      // its partner says right; if neither does, p is passed as the left one.
      const bool sIsLeft = (s.type & 4) != 0 || (p->type & 2) != 0;
      SFSmplHandle a = samples_.at(s.key), b = samples_.at(p->key);
      check(sfSmplLink(bank_.handle(), sIsLeft ? a : b, sIsLeft ? b : a),
            "cannot link " + s.file + " and " + p->file);
    }
    if (oneSided != 0) {
      std::fprintf(stderr, "tarvo: %s a partner that does not name it back; left without one\n",
                   countOf(oneSided, "sample names", "samples name").c_str());
    }
    // Done after the linking so that the tree's types have the last word, whatever the link calls
    // set.
    for (const SampleSpec &s : tree_.samples) {
      setItem(bank_, samples_.at(s.key), 10, s.type, "cannot set the type of " + s.file);
    }
  }

  // target turns a zone's key into the handle to play, and is called only for zones that are not
  // global. Zones are made in the order of the tree, so a global zone, which readZone allows only
  // in first place, is made first.
  template <class Target>
  void zones(const TwinCalls &calls, void *owner, const OwnerSpec &descr, Target target) {
    const std::string what = "cannot make the zones of " + descr.file;
    for (const ZoneSpec &z : descr.zones) {
      SFLayerHandle zone = nullptr;
      if (z.global) {
        check(calls.newGlobal(owner, &zone), what);
      } else {
        check(calls.newZone(owner, target(z.target), &zone), what);
      }
      SFGenRec range{};
      // 43 is the key range and 44 the velocity range. Both are set on each zone, even when they
      // span 0 to 127.
      range.oper = 43;
      range.amount.range = {z.keyLo, z.keyHi};
      check(calls.setKeyRange(zone, &range), what);
      range.oper = 44;
      range.amount.range = {z.velLo, z.velHi};
      check(calls.setVelRange(zone, &range), what);
      // Generators and modulators are put at the head of their lists: set from the last one.
      for (auto g = z.gens.rbegin(); g != z.gens.rend(); ++g) {
        SFGenRec rec{};
        rec.oper = g->oper;
        rec.amount.wAmount = g->amount;
        check(calls.setGen(zone, &rec), what);
      }
      for (auto m = z.mods.rbegin(); m != z.mods.rend(); ++m) check(calls.setMod(zone, &*m), what);
    }
  }

  const Tree &tree_;
  const Bank &bank_;
  // Used to place the temporary WAV files, not to write the bank.
  const std::string &out_;
  Progress &progress_;
  // Handles by tree key, filled by samples() and then read for the links, the types and the
  // splits.
  std::map<std::string, SFSmplHandle> samples_;
  std::map<std::string, SFInstrHandle> instrs_;
  // One set for each kind, because a name counts as taken only among records of its own kind: a
  // sample and an instrument may share one.
  NamesMade sampleNames_, instrNames_, presetNames_;
};

// Checks the arguments and the output path first, then reads the whole tree, and only with no
// faults builds and saves the bank. An error after that leaves as an exception, and the temporary
// files are removed on the way out.
int runPack(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "pack");
  const std::string &dir = args.operands()[0];
  const std::string &out = args.operands()[1];
  std::optional<std::uint32_t> version;
  if (const auto v = args.value("version")) {
    version = saveVersionCode(*v);
    // saveVersionCode also knows 2.00, whose code is 0x20000, so that one has to be refused here
    // by itself.
    if (!version || *version == 0x20000)
      throw UsageError("--version takes 2.01 or 2.04, not '" + *v + "'");
  }
  // Asked before the tree is read, so that a long check is not spent on an output that may not be
  // replaced.
  if (outputWouldReplace(out) && !args.has("force"))
    throw ToolError("cannot write " + out + ": it exists already (--force replaces it)");
  Progress progress;
  progress.phase("reading " + dir);
  std::vector<TreeFault> faults;
  const Tree tree = TreeReader(dir, &faults).read();
  if (!faults.empty()) {
    progress.clear();
    for (const TreeFault &f : faults) {
      // A fault that has no place within its file is printed with the file name alone.
      const std::string where = f.where.empty() ? "" : forTerminal(f.where) + ": ";
      std::fprintf(stderr, "tarvo pack: %s: %s%s\n", forTerminal(f.file).c_str(), where.c_str(),
                   forTerminal(f.text).c_str());
    }
    throw ToolError(countOf(faults.size(), "fault", "faults") + " in " + dir + "; nothing written");
  }
  testHold("TARVO_TEST_HOLD_AFTER_CHECK");
  // The bank starts from a file of no records that carries the foreign chunks, so the engine
  // keeps them as it keeps those of any bank it reads.
  const TempFile carrier(out);
  writeCarrierBank(carrier.path(), tree.chunks);
  {
    // The inner block closes the bank before carrier goes out of scope and deletes the file the
    // bank was opened from.
    const Bank bank = Bank::open(carrier.path());
    Packer(tree, bank, out, progress).run();
    // The option wins over the tree's version. The code is given to saveBank and does not change
    // the INFO item that Packer has set.
    const std::uint32_t code = version.value_or(tree.version);
    saveBank(bank, out, false, code, progress);
    progress.done("packed " + dir + " to " + out + " (" + humanBytes(fileSize(out)) + ", version " +
                  saveVersionText(code) + ")");
  }
  return kExitOk;
}

}  // namespace

// There is no edit function here, unlike in the commands that change a bank in place: the result
// is a new file, so runPack opens, fills and saves the bank itself.
const Command kPackCommand = {
    "pack",
    "build a bank from the tree 'tarvo unpack' writes",
    "tarvo pack DIR BANK [--version 2.01|2.04] [--force]",
    "Builds the bank of the tree DIR (as 'tarvo unpack' writes it, see there) and saves it as\n"
    "BANK: the samples imported from their audio files (FLAC, WAV or anything libsndfile\n"
    "reads, mono), the instruments and presets made with their zones, ranges, generators and\n"
    "modulators, the INFO items and the chunks of chunks/ written. The whole tree is read and\n"
    "checked first: every fault is reported on standard error with its file, the place in it\n"
    "(a JSON pointer, or line and column for malformed JSON) and what is wrong, and then\n"
    "nothing is written. A generator takes \"value\" (in the units of 'tarvo show', as\n"
    "'tarvo set-gen' reads them) or \"raw\"; when both are given they must agree, so to change\n"
    "one, delete the other. The same holds for the words and \"raw\" of a modulator.\n"
    "\n"
    "BANK is written under a temporary name beside it and put in place when complete.\n"
    "\n"
    "options:\n"
    "  --version V   2.01 or 2.04 (default: the tree's \"version\")\n"
    "  --force       replace BANK when it exists\n",
    {{"version", "V"}, {"force", nullptr}},
    runPack,
};

}  // namespace tarvo::cli
