// Reading a bank through the engine's C interface: INFO, counts, the three record lists and the
// zones of one preset or instrument.
#include "bank.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "errors.h"
#include "file_ops.h"
#include "sf3_read.h"
#include "source_watch.h"
#include "stdin_copy.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Walks a GetFirst/GetNext list. `emptyCode` from GetFirst means an empty list, `endCode` from
// GetNext the end; any other failure is reported with `what`.
template <class H, class First, class Next>
std::vector<H> walkList(First first, Next next, SFErr emptyCode, SFErr endCode,
                        const std::string &what) {
  // The first-call takes only the output, so the callers bind the owner in a lambda; the next-call
  // takes the current handle. All handles are collected before the caller sees one.
  std::vector<H> items;
  H h = nullptr;
  SFErr err = first(&h);
  if (err == emptyCode) return items;
  check(err, what);
  while (h != nullptr) {
    items.push_back(h);
    // A fresh null for each step: if a next-call reported success without giving a handle, the
    // loop would end instead of adding the same item for ever.
    H n = nullptr;
    err = next(h, &n);
    if (err == endCode) break;
    check(err, what);
    h = n;
  }
  return items;
}

// Reads every record of a GetFirstX/GetNextX walk inside a zone.
template <class R, class Z, class First, class Next>
std::vector<R> walkRecords(Z zone, First first, Next next, SFErr emptyCode, SFErr endCode,
                           const std::string &what) {
  std::vector<R> records;
  R rec{};
  SFErr err = first(zone, &rec);
  if (err == emptyCode) return records;
  check(err, what);
  for (;;) {
    // The record is copied into the list before the next-call writes over it. The same variable
    // goes into each call, still holding the previous record.
    records.push_back(rec);
    err = next(zone, &rec);
    if (err == endCode) break;
    check(err, what);
  }
  return records;
}

// The lambda binds the bank, which leaves every kind of record with the same form of first-call. A
// bank without presets gives an empty vector, not an error.
std::vector<SFPresetHandle> presetHandles(const Bank &bank) {
  return walkList<SFPresetHandle>(
      [&](SFPresetHandle *out) { return sfPresetGetFirst(bank.handle(), out); }, sfPresetGetNext,
      SF_ERR_PRESET_NOT_FOUND, SF_ERR_PRESET_END, "cannot list the presets of " + bank.path());
}

std::vector<SFInstrHandle> instrHandles(const Bank &bank) {
  return walkList<SFInstrHandle>(
      [&](SFInstrHandle *out) { return sfInstrGetFirst(bank.handle(), out); }, sfInstrGetNext,
      SF_ERR_INSTR_NOT_FOUND, SF_ERR_INSTR_END, "cannot list the instruments of " + bank.path());
}

std::vector<SFSmplHandle> sampleHandles(const Bank &bank) {
  return walkList<SFSmplHandle>(
      [&](SFSmplHandle *out) { return sfSmplGetFirst(bank.handle(), out); }, sfSmplGetNext,
      SF_ERR_SMPL_NOT_FOUND, SF_ERR_SMPL_END, "cannot list the samples of " + bank.path());
}

// The caller supplies the error text, since a preset handle alone does not tell which file it came
// from.
std::vector<SFLayerHandle> layerHandles(SFPresetHandle preset, const std::string &what) {
  return walkList<SFLayerHandle>([&](SFLayerHandle *out) { return sfLayerGetFirst(preset, out); },
                                 sfLayerGetNext, SF_ERR_LAYER_NOT_FOUND, SF_ERR_LAYER_END, what);
}

std::vector<SFSplitHandle> splitHandles(SFInstrHandle instr, const std::string &what) {
  return walkList<SFSplitHandle>([&](SFSplitHandle *out) { return sfSplitGetFirst(instr, out); },
                                 sfSplitGetNext, SF_ERR_SPLIT_NOT_FOUND, SF_ERR_SPLIT_END, what);
}

// A display name; code 1 (the copy number cannot be shown) leaves the stored name, which is
// what a listing should show then.
template <class H, class GetName>
std::string displayName(H h, GetName getName, const std::string &what) {
  // Zeroed first, so that a call which writes nothing leaves an empty field and not whatever was
  // on the stack.
  char field[20] = {};
  const SFErr err = getName(h, field);
  if (err != SF_ERR_FAILED) check(err, what);
  return nameFromField(field);
}

std::string presetName(SFPresetHandle p, const std::string &path) {
  return displayName(p, sfPresetGetName, "cannot read a preset name in " + path);
}

std::string instrName(SFInstrHandle i, const std::string &path) {
  return displayName(i, sfInstrGetName, "cannot read an instrument name in " + path);
}

// T sets both the size asked for and the type of the result, so it must have the item's exact
// width: in sampleRow 4 bytes for the positions and the rate, 1 for pitch and correction, 2 for
// link and type.
template <class T>
T sampleItem(SFSmplHandle s, std::uint32_t item, const std::string &path) {
  T value{};
  check(sfSmplGetData(s, item, sizeof(T), &value), "cannot read a sample header in " + path);
  return value;
}

// The name is read as item 1 of the sample header, not through a name getter as for presets and
// instruments, so here SF_ERR_FAILED is not tolerated.
std::string sampleName(SFSmplHandle s, const std::string &path) {
  char field[20] = {};
  check(sfSmplGetData(s, 1, sizeof field, field), "cannot read a sample name in " + path);
  return nameFromField(field);
}

// Leaves the position unset, because a single handle does not know its place in the list;
// listPresets fills it in.
PresetRow presetRow(SFPresetHandle p, const std::string &path) {
  PresetRow row{p, 0, 0, presetName(p, path), 0};
  const std::string what = "cannot read a preset of " + path;
  check(sfPresetGetBankID(p, &row.bank), what);
  check(sfPresetGetPresetID(p, &row.preset), what);
  check(sfPresetLayerCount(p, &row.layers), what);
  return row;
}

SampleRow sampleRow(SFSmplHandle s, const std::string &path) {
  // Value-initialised, so the fields that are not always filled, such as the partner's name, have
  // a defined content.
  SampleRow row{};
  row.handle = s;
  row.name = sampleName(s, path);
  row.start = sampleItem<std::uint32_t>(s, 2, path);
  row.end = sampleItem<std::uint32_t>(s, 3, path);
  row.loopStart = sampleItem<std::uint32_t>(s, 4, path);
  row.loopEnd = sampleItem<std::uint32_t>(s, 5, path);
  row.rate = sampleItem<std::uint32_t>(s, 6, path);
  row.pitch = sampleItem<std::uint8_t>(s, 7, path);
  row.correction = sampleItem<std::int8_t>(s, 8, path);
  row.link = sampleItem<std::uint16_t>(s, 9, path);
  row.type = sampleItem<std::uint16_t>(s, 10, path);
  check(sfGetSmplBitSize(s, &row.bits), "cannot read a sample's bit depth in " + path);
  SFSmplHandle partner = nullptr;
  const SFErr err = sfSmplGetLinkedSmpl(s, &partner);
  // Having no partner is a normal case: the not-found code is let through, and the null handle
  // then leaves the linked name empty.
  if (err != SF_ERR_SMPL_NOT_FOUND) check(err, "cannot read a sample's partner in " + path);
  if (partner != nullptr) row.linked = sampleName(partner, path);
  return row;
}

// Counts the layers that play each instrument, by walking every preset.
std::map<SFInstrHandle, std::uint32_t> instrumentUses(const Bank &bank) {
  std::map<SFInstrHandle, std::uint32_t> uses;
  const std::string what = "cannot read the layers of " + bank.path();
  for (SFPresetHandle p : presetHandles(bank)) {
    for (SFLayerHandle l : layerHandles(p, what)) {
      SFInstrHandle instr = nullptr;
      const SFErr err = sfLayerGetInstrument(l, &instr);
      if (err == SF_ERR_INSTR_NOT_FOUND) continue;  // the global layer
      check(err, what);
      // The first use creates the entry at 0 and raises it to 1. An instrument that no layer plays
      // gets no entry, so a lookup has to take a missing key as zero uses.
      ++uses[instr];
    }
  }
  return uses;
}

// Reads a layer or a split alike; the caller passes the engine calls and the codes which belong to
// that kind of zone. The two sets must not be mixed, as an end code of the wrong kind would count
// as a failure.
template <class Z, class GetTarget, class GetKey, class GetVel, class FirstGen, class NextGen,
          class FirstMod, class NextMod>
ZoneView zoneView(Z zone, GetTarget getTarget, SFErr noTarget, GetKey getKey, GetVel getVel,
                  FirstGen firstGen, NextGen nextGen, SFErr noGen, SFErr genEnd, FirstMod firstMod,
                  NextMod nextMod, SFErr noMod, SFErr modEnd, const std::string &what) {
  ZoneView v{};
  // getTarget fills the target's name and handle and hands back the engine's code unchecked:
  // noTarget marks a global zone, and other codes go through check.
  const SFErr err = getTarget(zone, &v);
  v.global = err == noTarget;
  if (!v.global) check(err, what);
  SFGenRec range{};
  check(getKey(zone, &range), what);
  v.keyLo = range.amount.range.lo;
  v.keyHi = range.amount.range.hi;
  // The same record serves both range calls, so the key limits have to be copied out before this
  // call overwrites them.
  check(getVel(zone, &range), what);
  v.velLo = range.amount.range.lo;
  v.velHi = range.amount.range.hi;
  v.gens = walkRecords<SFGenRec>(zone, firstGen, nextGen, noGen, genEnd, what);
  v.mods = walkRecords<SFModRec>(zone, firstMod, nextMod, noMod, modEnd, what);
  return v;
}

ZoneView layerView(SFLayerHandle layer, const std::string &path) {
  // Writes to the view only on success and returns the raw code, because zoneView must be able to
  // tell a global layer from a failure.
  auto target = [&](SFLayerHandle l, ZoneView *v) {
    SFInstrHandle instr = nullptr;
    const SFErr err = sfLayerGetInstrument(l, &instr);
    if (err == SF_OK) {
      v->target = instrName(instr, path);
      v->targetHandle = instr;
    }
    return err;
  };
  return zoneView(layer, target, SF_ERR_INSTR_NOT_FOUND, sfLayerGetKeyRange, sfLayerGetVelRange,
                  sfLayerGetFirstGen, sfLayerGetNextGen, SF_ERR_GEN_NOT_FOUND, SF_ERR_GEN_END,
                  sfLayerGetFirstMod, sfLayerGetNextMod, SF_ERR_MOD_NOT_FOUND, SF_ERR_MOD_END,
                  "cannot read a layer in " + path);
}

// The same scheme as layerView one level down: the target is a sample, and a split without one is
// the global split.
ZoneView splitView(SFSplitHandle split, const std::string &path) {
  auto target = [&](SFSplitHandle s, ZoneView *v) {
    SFSmplHandle sample = nullptr;
    const SFErr err = sfSplitGetSample(s, &sample);
    if (err == SF_OK) {
      v->target = sampleName(sample, path);
      v->targetHandle = sample;
    }
    return err;
  };
  return zoneView(split, target, SF_ERR_SMPL_NOT_FOUND, sfSplitGetKeyRange, sfSplitGetVelRange,
                  sfSplitGetFirstGen, sfSplitGetNextGen, SF_ERR_GEN_NOT_FOUND, SF_ERR_GEN_END,
                  sfSplitGetFirstMod, sfSplitGetNextMod, SF_ERR_MOD_NOT_FOUND, SF_ERR_MOD_END,
                  "cannot read a split in " + path);
}

// Record names come out of the bank file, so they pass through forTerminal before they go into a
// message.
std::string quoted(const std::string &name) { return "\"" + forTerminal(name) + "\""; }

// The name is read once, when the list is built. The list keeps bank order, so index + 1 is the
// position that "#N" refers to.
template <class H>
struct Named {
  H handle;
  std::string name;
};

// A position written after '#': 1 to 999999999, digits only.
std::optional<std::uint32_t> positionNumber(const std::string &digits) {
  // Nine digits at most keep the value below 2^32, so the conversion cannot overflow nor the cast
  // lose anything. Leading zeros are accepted: "007" is 7.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
  // Positions count from 1; a zero would make the index in selectNamed wrap round.
  if (n == 0) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// The record `text` names among `records` (in list order): the exact name first, then "#N" or
// "NAME#K".
template <class H>
H selectNamed(const std::vector<Named<H>> &records, const std::string &text, const char *kind,
              SFErr notFound, const std::string &path) {
  // An exact name wins over the number forms, so a record really called "Pad#2" can be reached by
  // that name. Among equal names the first in the list is taken.
  for (const Named<H> &r : records) {
    if (r.name == text) return r.handle;
  }
  // Only the last '#' divides the text, so the name may contain others: "C#Bass#2" asks for the
  // second record named "C#Bass". In "C#m" no digits follow, and the text counts as a plain name
  // that was not found.
  const std::size_t hash = text.rfind('#');
  const std::optional<std::uint32_t> n =
      hash == std::string::npos ? std::nullopt : positionNumber(text.substr(hash + 1));
  if (n && hash == 0) {
    // With five records, "#3" gives records[2], while "#9" fails with a message that states the
    // five.
    if (*n <= records.size()) return records[*n - 1].handle;
    throw EngineError(notFound, format("no %s #%u in ", kind, *n) + path +
                                    format(": it has %zu", records.size()));
  }
  if (n) {
    const std::string name = text.substr(0, hash);
    std::uint32_t seen = 0;
    for (const Named<H> &r : records) {
      // The counter moves only when the name matches, so "Pad#2" passes the first Pad with seen at
      // 1 and returns the next one. If the loop runs out, seen is the number of records with that
      // name.
      if (r.name == name && ++seen == *n) return r.handle;
    }
    // With no record of that name at all, control falls to the general message, which quotes the
    // whole text as typed.
    if (seen > 0) {
      throw EngineError(notFound,
                        format("no %s #%u named ", kind, *n) + quoted(name) + " in " + path +
                            format(": %u %s that name", seen, seen == 1 ? "has" : "have"));
    }
  }
  throw EngineError(notFound, std::string("no ") + kind + " named " + quoted(text) + " in " + path);
}

}  // namespace

// Use the outputs only when the result is true: "5:x" has already stored the bank number when the
// preset part fails.
bool parsePresetId(const std::string &text, std::uint16_t *bank, std::uint16_t *preset) {
  // The first colon divides the text, so in "0:1:2" the second one lands in the preset part and
  // fails the digit test.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  auto number = [](const std::string &s, std::uint16_t *out) {
    // Five digits at most are converted, which rules out overflow in strtoul. "65536" passes this
    // test and is stopped by the range test after it; "00025" is read as 25.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    if (v > 65535) return false;
    *out = static_cast<std::uint16_t>(v);
    return true;
  };
  return number(text.substr(0, colon), bank) && number(text.substr(colon + 1), preset);
}

// Returns for a valid pair and for text that can only be a name or a position, such as "Piano" or
// "#3"; "25" and "0:70000" throw. A preset with a colon in its name can therefore be picked by
// position, but not by name.
void checkPresetSelector(const std::string &text) {
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  if (parsePresetId(text, &bankNum, &presetNum)) return;
  // Digits with or without a colon are meant as numbers: refuse them rather than look for a
  // preset of that name.
  if (text.find(':') != std::string::npos ||
      (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)) {
    throw UsageError(
        "a preset is named BANK:PRESET, two numbers from 0 to 65535 (e.g. 0:25), not '" + text +
        "'");
  }
}

SFPresetHandle selectPreset(const Bank &bank, const std::string &text) {
  std::uint16_t bankNum = 0;
  std::uint16_t presetNum = 0;
  if (parsePresetId(text, &bankNum, &presetNum)) {
    // A number pair goes straight to the engine, with no need to read the list or any name.
    SFPresetHandle p = nullptr;
    check(sfPresetGet(bank.handle(), bankNum, presetNum, &p),
          format("no preset %03u:%03u in ", static_cast<unsigned>(bankNum),
                 static_cast<unsigned>(presetNum)) +
              bank.path());
    return p;
  }
  // What gets past this call is no attempt at a number pair, so a mistyped pair is reported as
  // such and not as an unknown name.
  checkPresetSelector(text);
  std::vector<Named<SFPresetHandle>> records;
  for (SFPresetHandle p : presetHandles(bank)) records.push_back({p, presetName(p, bank.path())});
  return selectNamed(records, text, "preset", SF_ERR_PRESET_NOT_FOUND, bank.path());
}

// There is no numeric identity here as there is for presets: "25" is looked up as a name, and the
// position is written "#25".
SFInstrHandle selectInstrument(const Bank &bank, const std::string &text) {
  std::vector<Named<SFInstrHandle>> records;
  for (SFInstrHandle i : instrHandles(bank)) records.push_back({i, instrName(i, bank.path())});
  return selectNamed(records, text, "instrument", SF_ERR_INSTR_NOT_FOUND, bank.path());
}

// Matches against the same header names that listSamples shows, so text copied from a listing
// finds its sample.
SFSmplHandle selectSample(const Bank &bank, const std::string &text) {
  std::vector<Named<SFSmplHandle>> records;
  for (SFSmplHandle s : sampleHandles(bank)) records.push_back({s, sampleName(s, bank.path())});
  return selectNamed(records, text, "sample", SF_ERR_SMPL_NOT_FOUND, bank.path());
}

// This and the next two functions give other sources the names that the listings and the selectors
// here use.
std::string presetNameOf(SFPresetHandle preset, const std::string &bankPath) {
  return presetName(preset, bankPath);
}

std::string instrNameOf(SFInstrHandle instr, const std::string &bankPath) {
  return instrName(instr, bankPath);
}

std::string sampleNameOf(SFSmplHandle sample, const std::string &bankPath) {
  return sampleName(sample, bankPath);
}

std::string presetLabel(SFPresetHandle preset, const std::string &bankPath) {
  // Both numbers are padded to three digits: bank 0, preset 25 named Piano becomes preset 000:025
  // "Piano". The whole row is read, so a failure to count the layers stops the label too.
  const PresetRow row = presetRow(preset, bankPath);
  return format("preset %03u:%03u ", static_cast<unsigned>(row.bank),
                static_cast<unsigned>(row.preset)) +
         quoted(row.name);
}

namespace {

// Text the companion library handed out, taken into a string.
std::string kitText(char *text) {
  std::string out = text == nullptr ? std::string() : std::string(text);
  tkFree(text);
  return out;
}

// A failed open (bank null) or load, with the fault the loader noted in the file, in words.
void checkLoad(SFErr code, const std::string &what, SFBankHandle bank) {
  if (code == SF_OK) return;
  FileFault fault;
  char *record = nullptr, *text = nullptr, *reason = nullptr;
  if (tkProbeLoadFault(bank, &record, &text) == TK_OK) {
    fault.record = kitText(record);
    fault.text = kitText(text);
  }
  const std::string detail =
      tkProbeReason(bank, &reason) == TK_OK ? forTerminal(kitText(reason)) : "";
  throw EngineError(code, what, detail, fault);
}

}  // namespace

Bank Bank::open(const std::string &path) {
  // "-": the bank on standard input, read from its copy; messages and JSON still name it "-".
  return openFile(readablePath(path), path);
}

Bank Bank::openFile(const std::string &file, const std::string &path) {
  const std::string name = path == "-" ? std::string("standard input") : path;
  SFBankHandle h = nullptr;
  checkLoad(sfOpen(file.c_str(), &h), "cannot open " + name, nullptr);
  Bank bank(h, path);
  // The INFO list first, on its own, to learn the version the file states before loading
  // normalises it. A failure here is not final: the full load reads INFO again and decides.
  if (sfLoadInfo(h) == SF_OK) {
    check(sfGetINFO(h, 1, sizeof bank.fileVersion_, bank.fileVersion_), "cannot read " + name);
  }
  checkLoad(sfLoadFile(h), "cannot read " + name, h);
  noteLoadedBankFile(file);
  return bank;
}

Bank Bank::openForReading(const std::string &path) {
#if defined(TARVO_TOOL_SNDFILE)
  const std::string &file = readablePath(path);
  if (!isSoundFont3(file)) return openFile(file, path);
  auto copy = std::make_shared<PrivateTempFile>("decoded.sf2");
  decodeSoundFont3(file, copy->path(), path == "-" ? std::string("standard input") : path);
  Bank bank = openFile(copy->path(), path);
  bank.decodedCopy_ = std::move(copy);
  return bank;
#else
  return open(path);
#endif
}

Bank Bank::create() {
  SFBankHandle h = nullptr;
  check(sfNew(&h), "cannot make a new bank");
  return Bank(h, "");
}

Bank::Bank(Bank &&other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      decodedCopy_(std::move(other.decodedCopy_)),
      lock_(std::move(other.lock_)) {
  other.handle_ = nullptr;
  fileVersion_[0] = other.fileVersion_[0];
  fileVersion_[1] = other.fileVersion_[1];
}

Bank::~Bank() {
  if (handle_ != nullptr) sfRelease(handle_);
}

BankSummary readSummary(const Bank &bank) {
  BankSummary s;
  const std::string what = "cannot read the INFO list of " + bank.path();
  for (const InfoItemSpec &item : kInfoItems) {
    std::uint32_t size = 0;
    check(sfGetINFOSize(bank.handle(), item.number, &size), what);
    // Size 0 means there is nothing to show for the item, and it also keeps an empty buffer away
    // from the calls below.
    if (size == 0) continue;
    std::vector<unsigned char> buf(size);
    check(sfGetINFO(bank.handle(), item.number, size, buf.data()), what);
    // Stores a pointer to the table's entry, so the loop variable has to stay a reference; a copy
    // would leave the pointer dangling after each pass.
    InfoValue v{&item, {}, 0, 0};
    if (item.isVersion) {
      // ifil and iver read 0.0 until the bank has them; only a set version is shown.
      std::memcpy(&v.major, buf.data(), 2);
      std::memcpy(&v.minor, buf.data() + 2, 2);
      if (v.major == 0 && v.minor == 0 && item.number == 3) continue;
    } else {
      // The text ends at its first zero byte or, if there is none, at the end of the buffer.
      // Assigning from the bare pointer would read past an item without a terminator.
      const void *zero = std::memchr(buf.data(), 0, buf.size());
      const std::size_t len =
          zero != nullptr ? static_cast<const unsigned char *>(zero) - buf.data() : buf.size();
      v.text.assign(reinterpret_cast<const char *>(buf.data()), len);
    }
    s.info.push_back(v);
  }
  check(sfPresetCount(bank.handle(), &s.presets), "cannot count the presets of " + bank.path());
  check(sfInstrCount(bank.handle(), &s.instruments),
        "cannot count the instruments of " + bank.path());
  check(sfSmplCount(bank.handle(), &s.samples), "cannot count the samples of " + bank.path());
  const std::string sizeWhat = "cannot measure the sample memory of " + bank.path();
  check(sfGetSFBankSize(bank.handle(), 16, &s.bytes16), sizeWhat);
  check(sfGetSFBankSize(bank.handle(), 24, &s.bytes24), sizeWhat);
  return s;
}

std::vector<PresetRow> listPresets(const Bank &bank) {
  std::vector<PresetRow> rows;
  for (SFPresetHandle p : presetHandles(bank)) {
    rows.push_back(presetRow(p, bank.path()));
    // Taken after the push, so the first row gets 1, the same number that "#N" accepts.
    rows.back().position = static_cast<std::uint32_t>(rows.size());
  }
  return rows;
}

PresetHeaderFields presetHeaderFields(const Bank &bank, SFPresetHandle preset) {
  PresetHeaderFields f;
  check(tarvoPresetGetHeaderFields(bank.handle(), preset, &f.library, &f.genre, &f.morphology),
        "cannot read a preset header of " + bank.path());
  return f;
}

std::vector<InstrRow> listInstruments(const Bank &bank) {
  // Counted once for the whole bank; asking for each instrument in turn would walk every preset
  // again each time.
  const auto uses = instrumentUses(bank);
  std::vector<InstrRow> rows;
  for (SFInstrHandle i : instrHandles(bank)) {
    InstrRow row{i, instrName(i, bank.path()), 0, 0};
    check(sfInstrSplitCount(i, &row.splits), "cannot count the splits of an instrument");
    auto it = uses.find(i);
    if (it != uses.end()) row.uses = it->second;
    // The row is not in the vector yet, hence the + 1: the first instrument gets position 1.
    row.position = static_cast<std::uint32_t>(rows.size() + 1);
    rows.push_back(row);
  }
  return rows;
}

std::vector<SampleRow> listSamples(const Bank &bank) {
  std::vector<SampleRow> rows;
  for (SFSmplHandle s : sampleHandles(bank)) {
    rows.push_back(sampleRow(s, bank.path()));
    rows.back().position = static_cast<std::uint32_t>(rows.size());
  }
  return rows;
}

// Only finds the preset by its numbers; the overload that takes a handle builds the view.
PresetView showPreset(const Bank &bank, std::uint16_t bankNum, std::uint16_t presetNum) {
  SFPresetHandle p = nullptr;
  check(sfPresetGet(bank.handle(), bankNum, presetNum, &p),
        format("no preset %03u:%03u in ", static_cast<unsigned>(bankNum),
               static_cast<unsigned>(presetNum)) +
            bank.path());
  return showPreset(bank, p);
}

PresetView showPreset(const Bank &bank, SFPresetHandle p) {
  PresetView v{presetRow(p, bank.path()), {}};
  // The global layer is kept in the view, marked by its global flag, so the layers appear as the
  // bank has them.
  for (SFLayerHandle l : layerHandles(p, "cannot read the layers of " + bank.path())) {
    v.layers.push_back(layerView(l, bank.path()));
  }
  return v;
}

// Works in two passes: the instrument's own splits first, then the layers of all presets to find
// who plays it. The text may be a name, "#N" or "NAME#K".
InstrView showInstrument(const Bank &bank, const std::string &text) {
  const SFInstrHandle instr = selectInstrument(bank, text);
  InstrView v{};
  v.row = {instr, instrName(instr, bank.path()), 0, 0};
  check(sfInstrSplitCount(instr, &v.row.splits), "cannot count the splits of an instrument");
  for (SFSplitHandle s : splitHandles(instr, "cannot read the splits of " + bank.path())) {
    v.splits.push_back(splitView(s, bank.path()));
  }
  const std::string what = "cannot read the layers of " + bank.path();
  for (SFPresetHandle p : presetHandles(bank)) {
    // Counted afresh for each preset: one that plays the instrument on two layers adds 2 to the
    // uses but is listed once in usedBy.
    std::uint32_t n = 0;
    for (SFLayerHandle l : layerHandles(p, what)) {
      SFInstrHandle target = nullptr;
      const SFErr err = sfLayerGetInstrument(l, &target);
      if (err == SF_ERR_INSTR_NOT_FOUND) continue;
      check(err, what);
      if (target == instr) ++n;
    }
    v.row.uses += n;
    if (n > 0) v.usedBy.push_back(presetRow(p, bank.path()));
  }
  return v;
}

// Gives the same splits as showInstrument but takes a handle and skips the walk through all
// presets, which suits callers that do not need the uses.
std::vector<ZoneView> instrumentZones(const Bank &bank, SFInstrHandle instr) {
  std::vector<ZoneView> zones;
  for (SFSplitHandle s : splitHandles(instr, "cannot read the splits of " + bank.path())) {
    zones.push_back(splitView(s, bank.path()));
  }
  return zones;
}

SFSmplHandle findSample(const Bank &bank, const std::string &text) {
  return selectSample(bank, text);
}

SampleView showSample(const Bank &bank, const std::string &text) {
  // The row comes first because its handle is what the splits are compared with below; two samples
  // with the same name are thus kept apart.
  SampleView v{sampleRow(selectSample(bank, text), bank.path()), {}};
  const std::string what = "cannot read the splits of " + bank.path();
  for (SFInstrHandle i : instrHandles(bank)) {
    for (SFSplitHandle s : splitHandles(i, what)) {
      SFSmplHandle target = nullptr;
      const SFErr err = sfSplitGetSample(s, &target);
      if (err == SF_ERR_SMPL_NOT_FOUND) continue;
      check(err, what);
      if (target == v.row.handle) {
        v.usedBy.push_back(instrName(i, bank.path()));
        // One matching split is enough. Leaving only the inner loop lists each instrument once,
        // however many of its splits play the sample, and goes on to the next.
        break;
      }
    }
  }
  return v;
}

std::string sampleTypeText(std::uint16_t type) {
  // The top bit gives the "rom " prefix, and the other 15 bits are matched as one value: 0x8001 is
  // "rom mono", 0x8004 "rom left". A mixture such as 0x8003 fits no case and prints the full
  // number, "rom type 0x8003".
  std::string text = (type & 0x8000) != 0 ? "rom " : "";
  switch (type & 0x7FFF) {
    case 1:
      return text + "mono";
    case 2:
      return text + "right";
    case 4:
      return text + "left";
    case 8:
      return text + "linked";
    default:
      return text + format("type 0x%04X", static_cast<unsigned>(type));
  }
}

}  // namespace tarvo::cli
