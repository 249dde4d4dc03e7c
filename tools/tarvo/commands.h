// The tool's commands: each has a name, its help and a function that runs it.
#pragma once

#include <vector>

#include "cli_args.h"

namespace tarvo::cli {

struct Command {
  const char *name;
  const char *summary;  // one line for the command list
  const char *usage;    // "tarvo ls BANK [presets|instruments|samples] [--json]"
  const char *help;     // the rest of `tarvo CMD --help`
  std::vector<OptionSpec> options;
  int (*run)(const ParsedArgs &args);
};

// The groups `tarvo --help` lists the commands under, in this order.
enum class CommandGroup { kReading, kEditing, kSamples, kDevices };

// Every command is defined in a cmd_*.cpp of its own, declared here and given one row in the
// table of main.cpp.
// reading
extern const Command kInfoCommand;
extern const Command kLsCommand;
extern const Command kShowCommand;
extern const Command kWhereUsedCommand;
// editing
extern const Command kSaveCommand;
extern const Command kNewCommand;
extern const Command kSetInfoCommand;
extern const Command kRenameCommand;
extern const Command kCopyPresetCommand;
extern const Command kCopyInstrumentCommand;
// samples
extern const Command kExtractCommand;
extern const Command kCopySampleCommand;
// devices

// Writes text to standard output; throws ToolError when standard output cannot take it.
void writeOut(const std::string &text);

}  // namespace tarvo::cli
