// tarvo: inspect and save SoundFont 2 banks from the command line, through the TARVO32 engine.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "gen_names.h"
#include "progress.h"

namespace tarvo::cli {
namespace {

// Ties a command to its help heading. The row only points at the command object, which must
// outlive the table.
struct CommandRow {
  CommandGroup group;
  const Command *command;
};

// The dispatch table: a new command joins with one row. `tarvo --help` lists the commands by
// group, in the order of this table within each group.
// clang-format off
const CommandRow kCommands[] = {
    {CommandGroup::kReading, &kInfoCommand},
    {CommandGroup::kReading, &kLsCommand},
    {CommandGroup::kReading, &kShowCommand},
    {CommandGroup::kReading, &kDiffCommand},
    {CommandGroup::kReading, &kCheckCommand},
    {CommandGroup::kReading, &kModsCommand},
    {CommandGroup::kReading, &kWhereUsedCommand},
    {CommandGroup::kEditing, &kRenameCommand},
    {CommandGroup::kEditing, &kSetGenCommand},
    {CommandGroup::kEditing, &kDelGenCommand},
    {CommandGroup::kEditing, &kSetModCommand},
    {CommandGroup::kEditing, &kDelModCommand},
    {CommandGroup::kEditing, &kSetRangeCommand},
    {CommandGroup::kEditing, &kAddZoneCommand},
    {CommandGroup::kEditing, &kDelZoneCommand},
    {CommandGroup::kEditing, &kNewPresetCommand},
    {CommandGroup::kEditing, &kNewInstrumentCommand},
    {CommandGroup::kEditing, &kCopyCommand},
    {CommandGroup::kEditing, &kCopyPresetCommand},
    {CommandGroup::kEditing, &kCopyInstrumentCommand},
    {CommandGroup::kEditing, &kDeleteCommand},
    {CommandGroup::kEditing, &kMoveCommand},
    {CommandGroup::kEditing, &kBankCommand},
    {CommandGroup::kEditing, &kEditCommand},
    {CommandGroup::kEditing, &kSetInfoCommand},
    {CommandGroup::kEditing, &kSaveCommand},
    {CommandGroup::kEditing, &kNewCommand},
    {CommandGroup::kSamples, &kExtractCommand},
    {CommandGroup::kSamples, &kExportCommand},
    {CommandGroup::kSamples, &kImportCommand},
    {CommandGroup::kSamples, &kCopySampleCommand},
#if defined(TARVO_TOOL_SNDFILE)  // FLAC through libsndfile
    {CommandGroup::kTrees, &kUnpackCommand},
    {CommandGroup::kTrees, &kPackCommand},
#endif
    {CommandGroup::kTrees, &kSplitCommand},
    {CommandGroup::kTrees, &kPruneCommand},
    {CommandGroup::kTrees, &kConvertCommand},
    {CommandGroup::kDevices, &kDevicesCommand},
    {CommandGroup::kDevices, &kPlayCommand},
};
// clang-format on

struct GroupTitle {
  // Matched against CommandRow::group when the help is put together.
  CommandGroup group;
  const char *title;
};

const GroupTitle kGroups[] = {
    {CommandGroup::kReading, "reading a bank"},
    {CommandGroup::kEditing, "editing a bank"},
    {CommandGroup::kSamples, "samples"},
    {CommandGroup::kTrees, "banks as source trees, as parts and in other formats"},
    {CommandGroup::kDevices, "synthesizer devices"},
};

std::string overview() {
  std::string text =
      "tarvo: inspect, edit, create and save SoundFont 2 banks (.sf2) with the TARVO32 engine.\n"
      "\n"
      "usage: tarvo COMMAND [ARGUMENTS] [OPTIONS]\n";
  std::size_t width = 0;
  for (const CommandRow &row : kCommands) width = std::max(width, std::strlen(row.command->name));
  for (const GroupTitle &g : kGroups) {
    bool titled = false;
    for (const CommandRow &row : kCommands) {
      if (row.group != g.group) continue;
      if (!titled) text += std::string("\n") + g.title + ":\n";
      titled = true;
      text += "  " + std::string(row.command->name);
      text += std::string(width + 2 - std::strlen(row.command->name), ' ');
      text += std::string(row.command->summary) + "\n";
    }
  }
  text += std::string("\nwriting files:\n") + kWritePolicy;
  text +=
      "\n"
      "Every command takes -q (--quiet: no progress or notes on standard error, only failures).\n"
      "Short forms: -o for --output, -n for --dry-run, -f for --force, -h for --help; 'tarvo -V'\n"
      "is 'tarvo --version'.\n"
      "\n"
      "'tarvo COMMAND --help' describes a command. Failures print one line on standard error\n"
      "and exit with status 1; a command line that cannot be used exits with status 2.\n";
  return text;
}

// True when `text` names the option `flag` ("--zone") as a whole word, not as a part of a
// longer one ("--zones").
bool mentions(const std::string &text, const std::string &flag) {
  for (std::size_t at = text.find(flag); at != std::string::npos; at = text.find(flag, at + 1)) {
    const std::size_t end = at + flag.size();
    if (end == text.size() ||
        !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
      return true;
    }
  }
  return false;
}

// The usage line as the command declares it, with every option of its declaration that it
// does not show yet added as "[--name VALUE]": the line cannot leave out an option the
// command takes.
std::string usageText(const Command &c) {
  std::string usage = std::string("usage: ") + c.usage;
  for (const OptionSpec &o : c.options) {
    const std::string flag = std::string("--") + o.name;
    if (mentions(usage, flag)) continue;
    const std::string word = "[" + flag + (o.valueName ? " " + std::string(o.valueName) : "") + "]";
    const std::size_t newline = usage.rfind('\n');
    const std::size_t lineLength = usage.size() - (newline == std::string::npos ? 0 : newline + 1);
    usage += lineLength + 1 + word.size() > 96 ? "\n       " : " ";
    usage += word;
  }
  return usage + "\n";
}

// The names GEN takes, for the help of the commands whose usage has a GEN: every generator
// that is set as an amount (the ranges have set-range, the targets add-zone).
std::string generatorList() {
  std::string text = "\ngenerators:\n";
  std::string line = " ";
  for (std::uint16_t oper = 0; const GenInfo *g = genInfo(oper); ++oper) {
    if (g->unit == GenUnit::kUnused || g->unit == GenUnit::kRange || g->unit == GenUnit::kIndex) {
      continue;
    }
    if (line.size() + 1 + std::strlen(g->name) > 92) {
      text += line + "\n";
      line = " ";
    }
    line += std::string(" ") + g->name;
  }
  return text + line + "\n";
}

std::string commandHelp(const Command &c) {
  std::string text = usageText(c) + "\n" + c.help;
  for (const OptionSpec &o : c.options) {
    if (std::strcmp(o.name, "dry-run") == 0) text += kWriteBackHelp;
  }
  if (mentions(c.usage, " GEN")) text += generatorList();
  return text;
}

// The command named `name`; a UsageError, with the nearest name when there is one, otherwise.
const Command &commandNamed(const std::string &name) {
  if (const Command *c = findCommand(name)) return *c;
  std::vector<std::string> names;
  for (const CommandRow &row : kCommands) names.emplace_back(row.command->name);
  const std::string near = closestName(name, names);
  throw UsageError("unknown command '" + name + "'" +
                   (near.empty() ? std::string() : " (did you mean '" + near + "'?)") +
                   "; see 'tarvo --help'");
}

int runTool(int argc, char **argv) {
  if (argc < 2) {
    throw UsageError("no command given; see 'tarvo --help'");
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && argc > 2) {
      writeOut(commandHelp(commandNamed(argv[2])));
      return kExitOk;
    }
    writeOut(overview());
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    writeOut("tarvo " TARVO_VERSION "\n");
    return kExitOk;
  }
  const Command &command = commandNamed(first);
  std::vector<OptionSpec> options = command.options;
  options.push_back({"quiet", nullptr});  // taken by every command
  const ParsedArgs args = parseArgs(argc, argv, 2, options, command.name);
  if (args.has("help")) {
    writeOut(commandHelp(command));
    return kExitOk;
  }
  setQuiet(args.has("quiet"));
  return command.run(args);
}

}  // namespace

// Compares exactly, letter case included, and returns null for an unknown name; both callers here
// turn that into a UsageError.
const Command *findCommand(const std::string &name) {
  for (const CommandRow &row : kCommands) {
    if (name == row.command->name) return row.command;
  }
  return nullptr;
}

void writeOut(const std::string &text) {
  // The flush brings out errors that buffering would hide until exit, such as a full disk. Because
  // || stops at the first failure, errno is read right after the call that failed. An empty text
  // only flushes.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw ToolError("cannot write to standard output: " + systemError(errno));
  }
}

}  // namespace tarvo::cli

// Exceptions must not leave main(), as that would end the process through std::terminate without
// an orderly exit status.
int main(int argc, char **argv) {
  try {
    return tarvo::cli::runTool(argc, argv);
  } catch (...) {
    // Only the tool's name is passed on. The call has to stay inside the handler, where the
    // exception is still the current one and can be reached without an argument.
    return tarvo::cli::reportFailure("tarvo");
  }
}
