// tarvo: inspect and save SoundFont 2 banks from the command line, through the TARVO32 engine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "errors.h"

namespace tarvo::cli {
namespace {

const Command *const kCommands[] = {&kInfoCommand, &kLsCommand,      &kShowCommand,   &kSaveCommand,
                                    &kNewCommand,  &kSetInfoCommand, &kExtractCommand};

const Command *findCommand(const std::string &name) {
  for (const Command *c : kCommands) {
    if (name == c->name) return c;
  }
  return nullptr;
}

std::string overview() {
  std::string text =
      "tarvo: inspect, create and save SoundFont 2 banks (.sf2) with the TARVO32 engine.\n"
      "\n"
      "usage: tarvo COMMAND [ARGUMENTS] [OPTIONS]\n"
      "\n"
      "commands:\n";
  for (const Command *c : kCommands) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-10s %s\n", c->name, c->summary);
    text += line;
  }
  text +=
      "\n"
      "'tarvo COMMAND --help' describes a command. Failures print one line on standard error\n"
      "and exit with status 1; a command line that cannot be used exits with status 2.\n";
  return text;
}

std::string commandHelp(const Command &c) {
  return std::string("usage: ") + c.usage + "\n\n" + c.help;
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
