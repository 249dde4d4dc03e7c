// The tool's commands: each has a name, its help and a function that runs it.
#pragma once

#include <vector>

#include "cli_args.h"

namespace tarvo::cli {

class Bank;

struct Command {
  const char *name;
  const char *summary;  // one line for the command list
  const char *usage;    // "tarvo ls BANK [presets|instruments|samples] [--json]"
  const char *help;     // the rest of `tarvo CMD --help`
  std::vector<OptionSpec> options;
  int (*run)(const ParsedArgs &args);
  // For a command that edits a bank: the edit itself, made on the open bank in memory (the
  // bank's path is operand 0). A command with one can be a line of 'tarvo edit --script'; it
  // runs by runEdit unless, as import and the copies between banks, it has a run of its own.
  void (*edit)(const Bank &bank, const ParsedArgs &args) = nullptr;
};

// The command named `name`, or null.
const Command *findCommand(const std::string &name);

// Runs an editing command: opens BANK (operand 0), makes the edit and writes the bank back as
// the write-back options ask (writeBankBack).
int runEdit(const Command &command, const ParsedArgs &args);

// The groups `tarvo --help` lists the commands under, in this order.
enum class CommandGroup { kReading, kEditing, kSamples, kTrees, kDevices };

// Every command is defined in a cmd_*.cpp of its own, declared here and given one row in the
// table of main.cpp.
// reading
extern const Command kInfoCommand;
extern const Command kLsCommand;
extern const Command kShowCommand;
extern const Command kWhereUsedCommand;
extern const Command kDiffCommand;
extern const Command kCheckCommand;
extern const Command kModsCommand;
// editing
extern const Command kSaveCommand;
extern const Command kNewCommand;
extern const Command kSetInfoCommand;
extern const Command kRenameCommand;
extern const Command kCopyPresetCommand;
extern const Command kCopyInstrumentCommand;
extern const Command kSetGenCommand;
extern const Command kDelGenCommand;
extern const Command kSetRangeCommand;
extern const Command kAddZoneCommand;
extern const Command kDelZoneCommand;
extern const Command kNewPresetCommand;
extern const Command kNewInstrumentCommand;
extern const Command kCopyCommand;
extern const Command kDeleteCommand;
extern const Command kMoveCommand;
extern const Command kBankCommand;
extern const Command kEditCommand;
extern const Command kSetModCommand;
extern const Command kDelModCommand;
// samples
extern const Command kExtractCommand;
extern const Command kExportCommand;
extern const Command kImportCommand;
extern const Command kCopySampleCommand;
// banks as trees and as parts
extern const Command kUnpackCommand;
extern const Command kPackCommand;
extern const Command kSplitCommand;
extern const Command kPruneCommand;
extern const Command kConvertCommand;
// devices
extern const Command kDevicesCommand;
extern const Command kPlayCommand;

// Writes text to standard output; throws ToolError when standard output cannot take it.
void writeOut(const std::string &text);

}  // namespace tarvo::cli
