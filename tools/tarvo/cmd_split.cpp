// tarvo split: one bank per preset, each holding what its preset plays and nothing else.
#include <filesystem>
#include <string>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "file_ops.h"
#include "info_table.h"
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
    if (v.item->number == 1) continue;
    const std::string what = std::string("cannot set INFO ") + v.item->id;
    if (v.item->isVersion) {
      const std::uint16_t words[2] = {v.major, v.minor};
      check(sfSetINFO(to.handle(), v.item->number, words), what);
    } else {
      check(sfSetINFO(to.handle(), v.item->number, v.text.c_str()), what);
    }
  }
}

int runSplit(const ParsedArgs &args) {
  expectOperands(args, 2, 2, "split");
  const std::string &path = args.operands()[0];
  const std::string dir = withoutTrailingSeparators(args.operands()[1]);
  for (const std::string &p : args.values("preset")) checkPresetSelector(p);
  Progress progress;
  progress.phase("reading " + path);
  const Bank src = Bank::open(path);
  std::vector<PresetRow> chosen;
  const std::vector<PresetRow> all = listPresets(src);
  if (args.values("preset").empty()) {
    chosen = all;
  } else {
    for (const std::string &p : args.values("preset")) {
      const SFPresetHandle h = selectPreset(src, p);
      for (const PresetRow &row : all) {
        if (row.handle == h) chosen.push_back(row);
      }
    }
  }
  // Every name first, so that nothing is written when one of the files is there already.
  TreeNames names;
  std::vector<std::string> files;
  for (const PresetRow &p : chosen) {
    files.push_back(
        (fs::path(dir) / (names.take(presetFilePrefix(p.bank, p.preset) + " " + p.name) + ".sf2"))
            .string());
    if (outputWouldReplace(files.back()) && !args.has("force")) {
      throw ToolError("cannot write " + files.back() + ": it exists already (--force replaces it)");
    }
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw ToolError("cannot make the directory " + dir + ": " + ec.message());
  const std::uint32_t version = keptVersionCode(src);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const PresetRow &p = chosen[i];
    const std::string label = presetLabel(p.handle, path);
    progress.phase(format("splitting %zu/%zu: ", i + 1, chosen.size()) + forTerminal(label));
    const Bank part = Bank::create();
    copyInfo(src, part);
    char field[20] = {};
    nameToField(p.name.substr(0, 20), field);
    SFPresetHandle copy = nullptr;
    check(sfImportPreset(src.handle(), p.handle, part.handle(), p.bank, p.preset, field, &copy),
          "cannot copy " + label + " from " + path);
    saveBank(part, files[i], false, version, progress);
    writeOut(files[i] + "\n");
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
