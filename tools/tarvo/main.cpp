// tarvo: inspect and save SoundFont 2 banks from the command line, through the TARVO32 engine.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bank_writer.h"
#include "commands.h"
#include "errors.h"

namespace tarvo::cli {
namespace {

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
      "'tarvo COMMAND --help' describes a command. Failures print one line on standard error\n"
      "and exit with status 1; a command line that cannot be used exits with status 2.\n";
  return text;
}

std::string commandHelp(const Command &c) {
  std::string text = std::string("usage: ") + c.usage + "\n\n" + c.help;
  for (const OptionSpec &o : c.options) {
    if (std::strcmp(o.name, "dry-run") == 0) text += kWriteBackHelp;
  }
  return text;
}

int runTool(int argc, char **argv) {
  if (argc < 2) {
    throw UsageError("no command given; see 'tarvo --help'");
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    if (first == "help" && argc > 2) {
      const Command *c = findCommand(argv[2]);
      if (c == nullptr)
        throw UsageError("unknown command '" + std::string(argv[2]) + "'; see 'tarvo --help'");
      writeOut(commandHelp(*c));
      return kExitOk;
    }
    writeOut(overview());
    return kExitOk;
  }
  if (first == "--version") {
    writeOut("tarvo " TARVO_VERSION "\n");
    return kExitOk;
  }
  const Command *command = findCommand(first);
  if (command == nullptr) {
    throw UsageError("unknown command '" + first + "'; see 'tarvo --help'");
  }
  const ParsedArgs args = parseArgs(argc, argv, 2, command->options, command->name);
  if (args.has("help")) {
    writeOut(commandHelp(*command));
    return kExitOk;
  }
  return command->run(args);
}

}  // namespace

const Command *findCommand(const std::string &name) {
  for (const CommandRow &row : kCommands) {
    if (name == row.command->name) return row.command;
  }
  return nullptr;
}

void writeOut(const std::string &text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw ToolError("cannot write to standard output: " + systemError(errno));
  }
}

}  // namespace tarvo::cli

int main(int argc, char **argv) {
  try {
    return tarvo::cli::runTool(argc, argv);
  } catch (...) {
    return tarvo::cli::reportFailure("tarvo");
  }
}
