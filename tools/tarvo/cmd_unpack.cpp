// tarvo unpack: a bank written out as a tree of JSON and audio files, for version control and
// review; tarvo pack (cmd_pack.cpp) builds the bank again from it.
#include <sndfile.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "mod_words.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"
#include "tree_files.h"
#include "tree_json.h"
#include "tree_records.h"
#include "work_pool.h"

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;

// Writes a bank as a directory tree of JSON, audio and chunk files. runUnpack makes a staging
// directory, lets Unpacker::run fill it and renames it to the wanted name. run lists the records,
// refuses a bank that cannot be rebuilt, and gives each sample and instrument a file name key
// before writing, because zones and sample partners refer to one another by those keys. Sample
// audio is exported as WAV on the calling thread and encoded to FLAC by a worker pool, whose jobs
// finish must collect before the rename.
constexpr std::uint16_t kTypeRom = 0x8000;

// Replaces what the path held. One test at the end covers opening, writing and flushing, since a
// stream that failed earlier stays failed; binary mode keeps the bytes as they are.
void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw ToolError("cannot write " + path.string());
}

// The name members of a record: "name" always, "nameBytes" when the name is not UTF-8 (so the
// exact bytes come back).
void putName(Json &j, const std::string &name) {
  bool exact = true;
  j["name"] = textForJson(name, &exact);
  if (!exact) j["nameBytes"] = hexOf(name);
}

Json rangeJson(std::uint8_t lo, std::uint8_t hi) { return Json::array({lo, hi}); }

// Builds one zone for a preset or an instrument file. The targets map gives the file name key for
// an engine handle and is keyed by plain pointer so that instrument and sample handles can share
// this function.
Json zoneJson(const ZoneView &z, ZoneLevel level, const char *targetKey,
              const std::map<const void *, std::string> &targets) {
  Json j = Json::object();
  if (z.global) {
    j["global"] = true;
  } else {
    const auto it = targets.find(z.targetHandle);
    // A target that is not in the map is written as an empty string, not reported as an error.
    j[targetKey] = it != targets.end() ? it->second : std::string();
  }
  j["key"] = rangeJson(z.keyLo, z.keyHi);
  j["velocity"] = rangeJson(z.velLo, z.velHi);
  Json gens = Json::array();
  for (const SFGenRec &g : z.gens) {
    // Generators 41 (instrument), 43 (key range), 44 (velocity range) and 53 (sample) are left out
    // because the target, "key" and "velocity" members above already hold them.
    if (g.oper == 41 || g.oper == 43 || g.oper == 44 || g.oper == 53) continue;
    Json gj = Json::object();
    gj["name"] = genName(g.oper);
    // "value" is missing when the generator has no text form, while "raw" is there each time. It
    // is the signed view of the 16 stored bits, so 0xFFFF appears as -1.
    if (const auto v = genValueText(g, level)) gj["value"] = *v;
    gj["raw"] = g.amount.shAmount;
    gens.push_back(gj);
  }
  j["generators"] = gens;
  Json mods = Json::array();
  for (const SFModRec &m : z.mods) {
    Json mj = Json::object();
    mj["source"] = modSourceWords(m.srcOper);
    mj["destination"] = modDestWords(m.destOper);
    mj["amount"] = m.amount;
    mj["amountSource"] = modSourceWords(m.amtSrcOper);
    mj["transform"] = modTransformWords(m.transOper);
    // The stored numbers follow the order of the five worded members above: source, destination,
    // amount, amount source, transform.
    mj["raw"] = Json::array({m.srcOper, m.destOper, m.amount, m.amtSrcOper, m.transOper});
    mods.push_back(mj);
  }
  j["modulators"] = mods;
  return j;
}

// Owns one libsndfile handle and closes it on every way out of a scope, exceptions included. It
// must not be copied, as both copies would close the same handle.
struct SndFile {
  SNDFILE *file = nullptr;
  ~SndFile() {
    if (file != nullptr) sf_close(file);
  }
};

// The engine's WAV export of one sample turned into a FLAC file of the same depth. The data
// goes through in blocks, so memory does not grow with the sample.
void wavToFlac(const std::string &wav, const std::string &flac, std::uint32_t bits,
               std::uint32_t rate) {
  // Zeroed because sf_open looks at the format field when it opens a file for reading.
  SF_INFO info{};
  SndFile in;
  in.file = sf_open(wav.c_str(), SFM_READ, &info);
  if (in.file == nullptr) throw ToolError("cannot read " + wav + ": " + sf_strerror(nullptr));
  SF_INFO outInfo{};
  // FLAC holds rates from 1 to 655350 Hz; the sample's own rate is in its JSON file in any case.
  outInfo.samplerate = rate >= 1 && rate <= 655350 ? static_cast<int>(rate) : 44100;
  outInfo.channels = 1;
  // A depth other than 24 is written as 16 bits.
  outInfo.format = SF_FORMAT_FLAC | (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
  SndFile out;
  out.file = sf_open(flac.c_str(), SFM_WRITE, &outInfo);
  if (out.file == nullptr) throw ToolError("cannot write " + flac + ": " + sf_strerror(nullptr));
  // Samples pass through as int, which libsndfile scales to the full 32-bit range in both
  // directions, so 16-bit and 24-bit points come out at the same depth unchanged.
  std::vector<int> block(65536);
  for (;;) {
    // The limit counts frames and the block counts ints; the two agree for one channel, and more
    // channels would need a larger block.
    const sf_count_t n = sf_readf_int(in.file, block.data(), 65536);
    if (n <= 0) break;
    if (sf_writef_int(out.file, block.data(), n) != n)
      throw ToolError("cannot write " + flac + ": " + sf_strerror(out.file));
  }
  // The loop ends in the same way at the end of the file and on a read error, so the error state
  // has to be asked for afterwards.
  if (sf_error(in.file) != SF_ERR_NO_ERROR)
    throw ToolError("cannot read " + wav + ": " + sf_strerror(in.file));
}

// Does one unpack into root, which must exist already. It keeps references to the bank and the
// progress display, so both must outlive it.
class Unpacker {
 public:
  Unpacker(const Bank &bank, fs::path root, bool wav, Progress &progress)
      : bank_(bank), root_(std::move(root)), wav_(wav), progress_(progress) {}

  void run() {
    presets_ = listPresets(bank_);
    instruments_ = listInstruments(bank_);
    samples_ = listSamples(bank_);
    // Needs the preset and instrument lists loaded above, and must stay ahead of the first
    // directory made below.
    refuseWhatPackCannotBuild();
    fs::create_directories(root_ / "presets");
    fs::create_directories(root_ / "instruments");
    fs::create_directories(root_ / "samples");
    // One set of names for each directory, so an instrument and a sample of the same name do not
    // push each other to a numbered name.
    TreeNames presetNames, instrNames, sampleNames;
    for (const SampleRow &s : samples_) sampleKeys_[s.handle] = sampleNames.take(s.name);
    for (const InstrRow &i : instruments_) instrKeys_[i.handle] = instrNames.take(i.name);
    std::vector<std::string> presetFiles;
    for (const PresetRow &p : presets_) {
      // Kept by position, not by handle: nothing in the tree refers to a preset by key, and the
      // loop below pairs presetFiles[i] with presets_[i].
      presetFiles.push_back(presetNames.take(presetFilePrefix(p.bank, p.preset) + " " + p.name) +
                            ".json");
    }
    Json bankDoc = Json::object();
    bankDoc["format"] = kTreeFormat;
    bankDoc["version"] = saveVersionText(keptVersionCode(bank_));
    bankDoc["info"] = infoJson();
    Json list = Json::array();
    for (const std::string &f : presetFiles) list.push_back("presets/" + f);
    bankDoc["presets"] = list;
    list = Json::array();
    for (const InstrRow &i : instruments_) list.push_back(instrKeys_[i.handle]);
    bankDoc["instruments"] = list;
    list = Json::array();
    for (const SampleRow &s : samples_) list.push_back(sampleKeys_[s.handle]);
    bankDoc["samples"] = list;
    // Besides filling the member, this call writes the chunk files themselves.
    bankDoc["foreignChunks"] = foreignJson();
    writeFile(root_ / "bank.json", treeJsonText(bankDoc));

    for (std::size_t i = 0; i < presets_.size(); ++i) {
      const PresetRow &p = presets_[i];
      Json j = Json::object();
      putName(j, p.name);
      j["bank"] = p.bank;
      j["preset"] = p.preset;
      putHeaderFields(j, p.handle);
      Json zones = Json::array();
      for (const ZoneView &z : showPreset(bank_, p.handle).layers)
        zones.push_back(zoneJson(z, ZoneLevel::kPreset, "instrument", instrKeyByPtr()));
      j["zones"] = zones;
      writeFile(root_ / "presets" / presetFiles[i], treeJsonText(j));
    }
    for (const InstrRow &r : instruments_) {
      Json j = Json::object();
      putName(j, r.name);
      Json zones = Json::array();
      for (const ZoneView &z : instrumentZones(bank_, r.handle))
        zones.push_back(zoneJson(z, ZoneLevel::kInstrument, "sample", sampleKeyByPtr()));
      j["zones"] = zones;
      writeFile(root_ / "instruments" / (instrKeys_[r.handle] + ".json"), treeJsonText(j));
    }
    for (std::size_t i = 0; i < samples_.size(); ++i) sample(samples_[i], i);
    // Without this wait the caller could rename the tree while FLAC files are still being encoded.
    finish();
  }

 private:
  // Built from instrKeys_ on the first call and kept, so the keys must be complete before the
  // first preset is written. The caller gets a copy.
  std::map<const void *, std::string> instrKeyByPtr() {
    if (instrByPtr_.empty()) {
      for (auto &[h, k] : instrKeys_) instrByPtr_[h] = k;
    }
    return instrByPtr_;
  }
  // The same for samples: sampleKeys_ must be complete before the first instrument is written.
  std::map<const void *, std::string> sampleKeyByPtr() {
    if (sampleByPtr_.empty()) {
      for (auto &[h, k] : sampleKeys_) sampleByPtr_[h] = k;
    }
    return sampleByPtr_;
  }

  // The library, genre and morphology fields of the preset's header, all three when one is not
  // 0 (most banks hold zeros there, and their trees stay without them).
  void putHeaderFields(Json &j, SFPresetHandle preset) {
    const PresetHeaderFields f = presetHeaderFields(bank_, preset);
    if (f == PresetHeaderFields{}) return;
    j["library"] = f.library;
    j["genre"] = f.genre;
    j["morphology"] = f.morphology;
  }

  Json infoJson() {
    Json info = Json::object();
    for (const InfoValue &v : readSummary(bank_).info) {
      if (v.item->number == 1) continue;  // the version stands on its own
      if (v.item->isVersion) {
        // The minor number takes two digits, so 2 and 4 give "2.04".
        info[v.item->id] = format("%u.%02u", v.major, v.minor);
        continue;
      }
      bool exact = true;
      const std::string text = textForJson(v.text, &exact);
      if (exact) {
        info[v.item->id] = text;
      } else {
        // Text that does not survive exactly becomes an object with its exact bytes beside it, so
        // a reader must accept both a string and an object here.
        info[v.item->id] = Json::object({{"text", text}, {"bytes", hexOf(v.text)}});
      }
    }
    return info;
  }

  Json foreignJson() {
    Json list = Json::array();
    // Foreign chunks are read from the bank's file by path, not through the engine handle.
    std::vector<ForeignChunk> chunks = readForeignChunks(bank_.path());
    if (!chunks.empty()) fs::create_directories(root_ / "chunks");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      const ForeignChunk &c = chunks[i];
      const std::string file =
          format("chunks/%02zu %s %s.bin", i + 1, c.list.c_str(), chunkIdFileName(c.id).c_str());
      writeFile(root_ / file, c.data);
      Json j = Json::object();
      j["list"] = c.list;
      bool exact = true;
      const std::string id = textForJson(c.id, &exact);
      if (exact) {
        // Exactly one of "id" and "idBytes" is written, unlike a record's name, whose readable
        // form stays beside its bytes.
        j["id"] = id;
      } else {
        j["idBytes"] = hexOf(c.id);
      }
      j["file"] = file;
      list.push_back(j);
    }
    return list;
  }

  // A sample of no points is written as WAV in any case: a FLAC file of no frames is not one
  // libsndfile reads back.
  bool wavFor(const SampleRow &s) const { return wav_ || s.end <= s.start; }

  // Writes the JSON file of one sample and then its audio; a ROM sample has no audio here and ends
  // after the JSON. The index serves the progress line and the name of the temporary WAV.
  void sample(const SampleRow &s, std::size_t index) {
    const std::string key = sampleKeys_[s.handle];
    Json j = Json::object();
    putName(j, s.name);
    // 0x8000 is the ROM bit of the SoundFont sample type and is combined with the channel bits, so
    // it is masked, not compared: 0x8001 is a ROM mono sample.
    const bool rom = (s.type & kTypeRom) != 0;
    if (rom) {
      j["rom"] = true;
      // ROM positions stay absolute, since there is no audio file from which to count them.
      j["start"] = s.start;
      j["end"] = s.end;
      j["loopStart"] = s.loopStart;
      j["loopEnd"] = s.loopEnd;
    } else {
      j["file"] = key + (wavFor(s) ? ".wav" : ".flac");
      j["bits"] = s.bits;
      // Loop points counted from the sample's first point, as the audio file counts them.
      j["loopStart"] = static_cast<std::int64_t>(s.loopStart) - s.start;
      j["loopEnd"] = static_cast<std::int64_t>(s.loopEnd) - s.start;
    }
    j["rate"] = s.rate;
    j["originalPitch"] = s.pitch;
    j["correction"] = s.correction;
    j["type"] = sampleTypeJson(s.type);
    if (s.linked) {
      SFSmplHandle partner = nullptr;
      check(sfSmplGetLinkedSmpl(s.handle, &partner), "cannot read a sample's partner");
      // The partner may come later in the list, which is why run gives out all sample keys before
      // it writes the first sample.
      j["partner"] = sampleKeys_[partner];
    } else {
      j["partner"] = nullptr;
    }
    writeFile(root_ / "samples" / (key + ".json"), treeJsonText(j));
    if (rom) return;
    progress_.phase(format("unpacking sample %zu/%zu: ", index + 1, samples_.size()) +
                    forTerminal(s.name));
    const bool wav = wavFor(s);
    const std::string audio = (root_ / "samples" / (key + (wav ? ".wav" : ".flac"))).string();
    // For WAV output the export is the final file. For FLAC it is a temporary one, with the index
    // in its name so that samples still waiting for a worker do not share a file.
    const std::string exported =
        wav ? audio : (root_ / "samples" / format(".export-%zu.wav", index)).string();
    check(sfSmplExport2Wave(bank_.handle(), s.handle, exported.c_str()),
          "cannot export sample " + forTerminal(s.name));
    if (wav) return;
    // The engine exports on this thread; the workers encode, a few samples behind.
    if (pending_.size() >= 2 * pool_.threads()) {
      pending_.front().get();
      pending_.pop_front();
    }
    const std::uint32_t bits = s.bits, rate = s.rate;
    // Captured by value because the job usually runs after this call has returned and its local
    // strings are gone.
    pending_.push_back(pool_.submit([exported, audio, bits, rate] {
      wavToFlac(exported, audio, bits, rate);
      // Not reached when encoding throws; the leftover WAV then goes with the staging directory.
      removeQuietly(exported);
    }));
  }

  // A bank that loads can hold what pack cannot build again through the engine's editing calls:
  // a global zone after the first, a range past 127, bank or preset numbers the engine does not
  // give out. Its tree would be refused by pack, so it is refused here, before anything is
  // written, with every such record named.
  void refuseWhatPackCannotBuild() {
    std::vector<std::string> reasons;
    // Adds a reason for each fault of each zone instead of stopping at the first, with zones
    // numbered from 1.
    auto zones = [&](const std::string &owner, const std::vector<ZoneView> &list) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const ZoneView &z = list[i];
        const std::string zone = owner + format(", zone %zu: ", i + 1);
        if (z.global && i != 0) reasons.push_back(zone + "a global zone after the first");
        // Testing the high end against 127 is enough: a low end above 127 either exceeds the high
        // end or drags it past 127 too.
        if (z.keyLo > z.keyHi || z.keyHi > 127)
          reasons.push_back(zone + format("key range %u-%u", z.keyLo, z.keyHi));
        if (z.velLo > z.velHi || z.velHi > 127)
          reasons.push_back(zone + format("velocity range %u-%u", z.velLo, z.velHi));
      }
    };
    for (const PresetRow &p : presets_) {
      const std::string owner = presetLabel(p.handle, bank_.path());
      // Banks 0 to 128 and bank 255 pass; 129 to 254 and anything above 255 are refused.
      if ((p.bank > 128 && p.bank != 255) || p.preset > 127)
        reasons.push_back(owner + format(": numbers %u:%u (a tree holds banks 0 to 128 and "
                                         "255, presets 0 to 127)",
                                         p.bank, p.preset));
      zones(owner, showPreset(bank_, p.handle).layers);
    }
    for (const InstrRow &r : instruments_)
      zones("instrument " + quotedName(r.name), instrumentZones(bank_, r.handle));
    if (reasons.empty()) return;
    // Takes the progress line away before the reasons are printed to the same terminal.
    progress_.clear();
    for (const std::string &r : reasons)
      std::fprintf(stderr, "tarvo unpack: %s\n", forTerminal(r).c_str());
    throw ToolError("cannot unpack " + bank_.path() + ": " +
                    countOf(reasons.size(), "record holds", "records hold") +
                    " what 'tarvo pack' cannot build again; nothing written");
  }

  // Waits for the jobs from the oldest on; get rethrows the first failure it meets, which makes
  // the whole unpack fail.
  void finish() {
    for (; !pending_.empty(); pending_.pop_front()) pending_.front().get();
  }

  const Bank &bank_;
  fs::path root_;
  bool wav_;
  Progress &progress_;
  std::vector<PresetRow> presets_;
  std::vector<InstrRow> instruments_;
  std::vector<SampleRow> samples_;
  // The keys are file names without directory or extension; the same string names the file and
  // stands in the JSON that refers to it.
  std::map<SFInstrHandle, std::string> instrKeys_;
  std::map<SFSmplHandle, std::string> sampleKeys_;
  std::map<const void *, std::string> instrByPtr_, sampleByPtr_;
  std::deque<std::future<void>> pending_;
  WorkPool pool_;  // last: its threads end before the members they use
};

int runUnpack(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "unpack");
  const std::string &path = args.operands()[0];
  // "tree/" names the directory tree: its parent is where the tree is staged.
  const fs::path dir = withoutTrailingSeparators(args.operands()[1]);
  std::error_code ec;
  // A plain file at DIR is refused too, since it is not a directory.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
    throw ToolError(dir.string() +
                    " exists and is not an empty directory; unpack writes a new tree");
  }
  Progress progress;
  progress.phase("reading " + path);
  const Bank bank = Bank::openForReading(path);
  // The tree is written beside DIR under a temporary name and renamed into place when complete,
  // so a failed unpack leaves no half tree.
  const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
  std::string staging = (parent / ".tarvo-unpack-XXXXXX").string();
  // mkdtemp replaces the six X in place, so staging holds the real name from here on.
  if (::mkdtemp(staging.data()) == nullptr)
    throw ToolError("cannot make a directory in " + parent.string() + ": " + systemError(errno));
  try {
    // The Unpacker is a temporary: it is destroyed, and its worker threads have ended, before the
    // rename below or the cleanup in the handler touches the directory.
    Unpacker(bank, staging, args.has("wav"), progress).run();
    // Clears away an empty DIR. A failure here is not reported by itself; if DIR cannot be
    // replaced, the rename throws and the staging tree is removed.
    if (fs::exists(dir, ec)) fs::remove(dir, ec);
    fs::rename(staging, dir);
  } catch (...) {
    // The overload with an error code keeps a failed cleanup from replacing the exception that is
    // being passed on.
    fs::remove_all(staging, ec);
    throw;
  }
  progress.done("unpacked " + path + " to " + dir.string());
  return kExitOk;
}

}  // namespace

const Command kUnpackCommand = {
    "unpack",
    "write a bank as a tree of JSON and audio files (tarvo pack builds it again)",
    "tarvo unpack BANK DIR [--wav]",
    "Writes BANK as a tree of text and audio files under DIR (which must not exist, or be an\n"
    "empty directory):\n"
    "  bank.json                 the version, the INFO items, the order of the presets,\n"
    "                            instruments and samples, and the chunks the bank holds that\n"
    "                            SoundFont 2 does not define (as files under chunks/)\n"
    "  presets/BBB-PPP NAME.json the zones of a preset in order, ranges, generators and\n"
    "                            modulators\n"
    "  instruments/NAME.json     the zones of an instrument\n"
    "  samples/NAME.json         rate, original pitch, correction, loop, type, partner\n"
    "  samples/NAME.flac         the sample's points (24-bit where the sample has 24 bits)\n"
    "Generators are given by their SoundFont 2 names, with the amount in the units 'tarvo\n"
    "show' prints (\"value\") and as stored (\"raw\"); modulators in the words of 'tarvo\n"
    "set-mod' and as stored. File names are record names made safe for every common file\n"
    "system; names that come out alike (letter case aside) get ' (2)', ' (3)', ... in list\n"
    "order, and zones name their instrument or sample by that file name. Two unpacks of a bank\n"
    "give the same bytes. The tree is written under a temporary name beside DIR and put in\n"
    "place when complete.\n"
    "\n"
    "options:\n"
    "  --wav   write the samples as WAV files in place of FLAC\n",
    {{"wav", nullptr}},
    runUnpack,
};

}  // namespace tarvo::cli
