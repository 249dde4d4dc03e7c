// A bank opened through the engine, and the records the commands read from it. This is the one
// place where the tool walks a bank with the engine's queries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_ops.h"
#include "info_table.h"
#include "tarvo.h"

namespace tarvo::cli {

// Owns a bank handle and releases it.
class Bank {
 public:
  // Opens the file and loads it (headers only: sample data stays in the file).
  // Throws EngineError "cannot open PATH" or "cannot read PATH".
  static Bank open(const std::string &path);
  // As open, for a command that only reads the bank: a SoundFont 3 bank is read through a
  // SoundFont 2 copy decoded into a private temporary file (said once on standard error), which
  // goes with the Bank. path() stays the file given.
  static Bank openForReading(const std::string &path);
  // An empty bank made by the engine.
  static Bank create();

  Bank(Bank &&other) noexcept;
  Bank &operator=(Bank &&) = delete;
  Bank(const Bank &) = delete;
  ~Bank();

  SFBankHandle handle() const { return handle_; }
  const std::string &path() const { return path_; }
  // The SoundFont version the file itself states (ifil before loading: loading brings a 2.00
  // bank up to 2.01 in memory); 0.0 for a new bank or when the INFO list could not be read
  // on its own.
  std::uint16_t fileMajor() const { return fileVersion_[0]; }
  std::uint16_t fileMinor() const { return fileVersion_[1]; }

  // The lock held on the bank's file while it is edited (openForWriteBack takes it), released
  // with the bank; nullptr when the bank is only read or written elsewhere.
  void holdLock(std::unique_ptr<FileLock> lock) { lock_ = std::move(lock); }
  FileLock *lock() const { return lock_.get(); }

 private:
  Bank(SFBankHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  // Opens `file`, naming `path` in messages.
  static Bank openFile(const std::string &file, const std::string &path);
  SFBankHandle handle_;
  std::string path_;
  std::shared_ptr<void> decodedCopy_;  // the SoundFont 2 copy of a SoundFont 3 bank, if any
  std::uint16_t fileVersion_[2] = {0, 0};
  std::unique_ptr<FileLock> lock_;  // released after the handle
};

struct InfoValue {
  const InfoItemSpec *item;
  std::string text;                    // a text item's bytes up to its first zero byte
  std::uint16_t major = 0, minor = 0;  // a version item
};

struct BankSummary {
  std::vector<InfoValue> info;  // the items the bank holds, in item order
  std::uint16_t presets = 0, instruments = 0, samples = 0;
  std::uint32_t bytes16 = 0, bytes24 = 0;  // sample memory at 16 and 24 bits per point
};

struct PresetRow {
  SFPresetHandle handle;
  std::uint16_t bank, preset;
  std::string name;  // display name bytes
  std::uint16_t layers;
  std::uint32_t position = 0;  // 1 for the first of the bank's list, 0 when not listed
};

struct InstrRow {
  SFInstrHandle handle;
  std::string name;
  std::uint16_t splits;
  std::uint32_t uses;  // layers of the bank that play it
  std::uint32_t position = 0;
};

struct SampleRow {
  SFSmplHandle handle;
  std::string name;
  std::uint32_t start, end, loopStart, loopEnd, rate;
  std::uint8_t pitch;
  std::int8_t correction;
  std::uint16_t link, type;
  std::uint32_t bits;
  bool lowBytesZero = false;  // 24 bits whose low bytes are all zero (set by markZeroLowBytes)
  std::optional<std::string> linked;  // the partner's name
  std::uint32_t position = 0;
};

struct ZoneView {
  bool global;
  std::string target;                  // the instrument's or sample's name; empty for a global zone
  const void *targetHandle = nullptr;  // the SFInstrHandle or SFSmplHandle it plays
  std::uint8_t keyLo, keyHi, velLo, velHi;
  std::vector<SFGenRec> gens;  // the current generator set in walk order
  std::vector<SFModRec> mods;
};

struct PresetView {
  PresetRow row;
  std::vector<ZoneView> layers;
};

struct InstrView {
  InstrRow row;
  std::vector<ZoneView> splits;
  std::vector<PresetRow> usedBy;  // presets with a layer on it, each once
};

struct SampleView {
  SampleRow row;
  std::vector<std::string> usedBy;  // instruments with a split on it, each once
};

BankSummary readSummary(const Bank &bank);
std::vector<PresetRow> listPresets(const Bank &bank);
// The library, genre and morphology fields of a preset's header, as stored.
struct PresetHeaderFields {
  std::uint32_t library = 0, genre = 0, morphology = 0;
  bool operator==(const PresetHeaderFields &) const = default;
};
PresetHeaderFields presetHeaderFields(const Bank &bank, SFPresetHandle preset);
std::vector<InstrRow> listInstruments(const Bank &bank);
std::vector<SampleRow> listSamples(const Bank &bank);

// ---- Choosing one record from the command line ----
// A record is named by its display name as ls lists it (exact, case-sensitive). Where names
// repeat, or a name is hard to type, by position: "#N" is the N-th record of its list (from 1,
// the number ls shows) and "NAME#K" the K-th record named NAME. A record whose name itself is
// "#N" or "NAME#K" is chosen by that name first. A preset is also named by "B:P", its bank and
// preset numbers. Each throws EngineError with the kind's not-found code (250, 400, 600) when
// no record answers; UsageError for a B:P outside 0..65535.
SFPresetHandle selectPreset(const Bank &bank, const std::string &text);
SFInstrHandle selectInstrument(const Bank &bank, const std::string &text);
SFSmplHandle selectSample(const Bank &bank, const std::string &text);

// Throws UsageError for a preset selector that is neither B:P nor a name or position: digits
// alone ("12"), or a colon without two numbers from 0 to 65535 ("0:65536", "a:b").
void checkPresetSelector(const std::string &text);
// Parses "B:P" with both numbers in 0..65535.
bool parsePresetId(const std::string &text, std::uint16_t *bank, std::uint16_t *preset);

// Throw EngineError when the record is not in the bank.
PresetView showPreset(const Bank &bank, std::uint16_t bankNum, std::uint16_t presetNum);
PresetView showPreset(const Bank &bank, SFPresetHandle preset);
// `text` as selectInstrument and selectSample take it.
InstrView showInstrument(const Bank &bank, const std::string &text);
SampleView showSample(const Bank &bank, const std::string &text);

// The splits of one instrument, in list order.
std::vector<ZoneView> instrumentZones(const Bank &bank, SFInstrHandle instr);

// The sample that `text` selects (selectSample).
SFSmplHandle findSample(const Bank &bank, const std::string &text);

// Display names of single records.
std::string presetNameOf(SFPresetHandle preset, const std::string &bankPath);
std::string instrNameOf(SFInstrHandle instr, const std::string &bankPath);
std::string sampleNameOf(SFSmplHandle sample, const std::string &bankPath);
// "preset 000:001 "Piano"", "instrument "Piano"", "sample "Piano C4"" for messages.
std::string presetLabel(SFPresetHandle preset, const std::string &bankPath);

// A text of the sample type word: "mono", "left", "rom mono", ...
std::string sampleTypeText(std::uint16_t type);

}  // namespace tarvo::cli
