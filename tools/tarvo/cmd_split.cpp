// tarvo split: one bank per preset, each holding what its preset plays and nothing else.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "info_table.h"
#include "part_plan.h"
#include "part_shape.h"
#include "progress.h"
#include "records_out.h"
#include "text.h"
#include "tree_files.h"
#include "tree_records.h"

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;

// The INFO items of `from` (the version aside) set in `to`: name, copyright, sound engine and,
// for ROM samples, the ROM the part must name to take them.
void copyInfo(const Bank &from, const Bank &to) {
  for (const InfoValue &v : readSummary(from).info) {
    // Item 1 is the version of the file format, which is not copied as an INFO item; runSplit
    // passes it to saveBank instead.
    if (v.item->number == 1) continue;
    const std::string what = std::string("cannot set INFO ") + v.item->id;
    // Another version item is stored as two 16-bit words, major then minor, so it cannot go
    // through the text call below.
    if (v.item->isVersion) {
      const std::uint16_t words[2] = {v.major, v.minor};
      check(sfSetINFO(to.handle(), v.item->number, words), what);
    } else {
      check(sfSetINFO(to.handle(), v.item->number, v.text.c_str()), what);
    }
  }
}

// The INFO items of `model` set in `part`, so that a part made from a loaded copy of the bank
// has the INFO list of a part made in a new bank.
void copyInfoItems(const Bank &model, SFBankHandle part) {
  for (const InfoItemSpec &item : kInfoItems) {
    if (item.number == 1) continue;
    std::uint32_t size = 0;
    check(sfGetINFOSize(model.handle(), item.number, &size), "cannot read an INFO item");
    if (size == 0) continue;
    std::vector<unsigned char> value(size + 1, 0);
    check(sfGetINFO(model.handle(), item.number, size, value.data()), "cannot read an INFO item");
    check(sfSetINFO(part, item.number, value.data()), std::string("cannot set INFO ") + item.id);
  }
}

// A part as the engine's import makes it: the preset imported into a new bank, whose samples
// are copied into temporary sample data files and read back by the save.
Bank importedPart(const Bank &src, const PresetRow &p, const std::string &path) {
  Bank part = Bank::create();
  copyInfo(src, part);
  char field[20] = {};
  nameToField(p.name.substr(0, 20), field);
  SFPresetHandle copy = nullptr;
  check(sfImportPreset(src.handle(), p.handle, part.handle(), p.bank, p.preset, field, &copy),
        "cannot copy " + presetLabel(p.handle, path) + " from " + path);
  return part;
}

// The same part made from a new load of the bank: what the preset does not play is deleted and
// the rest given the import's order, names and pairs, while the sample data stays in the
// bank's file. nullopt when the import would make something a loaded bank cannot be given.
std::optional<Bank> partFromSource(const std::string &path, std::size_t position,
                                   const PresetRow &p, const Bank &infoModel) {
  Bank part = Bank::open(path);
  SFPresetHandle preset = nullptr;
  check(sfPresetGetFirst(part.handle(), &preset), "cannot read the presets of " + path);
  for (std::size_t i = 0; i < position; ++i) {
    check(sfPresetGetNext(preset, &preset), "cannot read the presets of " + path);
  }
  const std::optional<PartPlan> plan = planPart(part.handle(), preset);
  if (!plan) return std::nullopt;
  NameField name{};
  nameToField(p.name.substr(0, 20), name.data());
  if (!shapePart(part.handle(), preset, *plan, name)) return std::nullopt;
  copyInfoItems(infoModel, part.handle());
  return part;
}

int runSplit(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "split");
  const std::string &path = args.operands()[0];
  const std::string dir = withoutTrailingSeparators(args.operands()[1]);
  for (const std::string &p : args.values("preset")) checkPresetSelector(p);
  Progress progress;
  progress.phase("reading " + path);
  const Bank src = Bank::open(path);
  std::vector<std::size_t> chosen;  // positions in the bank's preset list
  const std::vector<PresetRow> all = listPresets(src);
  if (args.values("preset").empty()) {
    for (std::size_t i = 0; i < all.size(); ++i) chosen.push_back(i);
  } else {
    for (const std::string &p : args.values("preset")) {
      const SFPresetHandle h = selectPreset(src, p);
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].handle == h) chosen.push_back(i);
      }
    }
  }
  // Every name first, so that nothing is written when one of the files is there already.
  TreeNames names;
  std::vector<std::string> files;
  for (std::size_t i : chosen) {
    const PresetRow &p = all[i];
    files.push_back(
        (fs::path(dir) / (names.take(presetFilePrefix(p.bank, p.preset) + " " + p.name) + ".sf2"))
            .string());
    if (outputWouldReplace(files.back()) && !args.has("force")) {
      throw ToolError("cannot write " + files.back() + ": it exists already (--force replaces it)");
    }
    // Each part is made from the bank's file, which must stay as it is until the last.
    if (sameFile(files.back(), path)) {
      throw ToolError("cannot write " + files.back() + ": it is the bank being split");
    }
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw ToolError("cannot make the directory " + dir + ": " + ec.message());
  const std::uint32_t version = keptVersionCode(src);
  // Chunks the engine keeps but cannot drop would go into every part made from a loaded copy.
  const bool fromSource = readForeignChunks(path).empty();
  const Bank infoModel = Bank::create();
  copyInfo(src, infoModel);
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const PresetRow &p = all[chosen[n]];
    progress.phase(format("splitting %zu/%zu: ", n + 1, chosen.size()) +
                   forTerminal(presetLabel(p.handle, path)));
    std::optional<Bank> fromFile =
        fromSource ? partFromSource(path, chosen[n], p, infoModel) : std::nullopt;
    const Bank part = fromFile ? std::move(*fromFile) : importedPart(src, p, path);
    saveNewBank(part, files[n], version, progress);
    writeOut(files[n] + "\n");
  }
  progress.done("split " + path + " into " + countOf(chosen.size(), "bank", "banks") + " in " +
                dir);
  return kExitOk;
}

}  // namespace

const Command kSplitCommand = {
    "split",
    "write each preset of a bank as a bank of its own",
    "tarvo split BANK DIR [--preset B:P]... [--force]",
    "Writes every preset of BANK (or those --preset chooses, as 'tarvo show' chooses a preset)\n"
    "into DIR as a bank of its own named 'BBB-PPP NAME.sf2', made safe as a file name as\n"
    "'tarvo unpack' makes names. Each bank holds the preset with its numbers and name, the\n"
    "instruments it plays and their samples, nothing else, and the INFO items of BANK; it is\n"
    "saved in the version BANK keeps. The path of each bank written is printed, one a line.\n"
    "\n"
    "options:\n"
    "  --preset B:P   split only this preset (repeatable)\n"
    "  --force        replace banks of those names in DIR\n",
    {{"preset", "B:P"}, {"force", nullptr}},
    runSplit,
};

}  // namespace tarvo::cli
