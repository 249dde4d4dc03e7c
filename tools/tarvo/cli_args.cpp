// Command-line parsing.
#include "cli_args.h"

#include <cstring>

#include "errors.h"

namespace tarvo::cli {
namespace {

// Turns the words of a command line into a ParsedArgs, checked against the option list of one
// command. parseArgs looks options up with findSpec and stores their text; value and values then
// read that result, and expectOperands checks the operand count afterwards. A bad command line
// ends in a UsageError whose message closes with the hint built here.
std::string helpHint(const std::string &command) { return "; see 'tarvo " + command + " --help'"; }

// Names must match in full, so a shortened option finds nothing. The pointer leads into `specs`
// and holds only while that vector is unchanged.
const OptionSpec *findSpec(const std::vector<OptionSpec> &specs, const std::string &name) {
  for (const OptionSpec &s : specs) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> ParsedArgs::value(const std::string &option) const {
  auto it = options_.find(option);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ParsedArgs::values(const std::string &option) const {
  std::vector<std::string> out;
  for (const auto &[name, value] : given_) {
    if (name == option) out.push_back(value);
  }
  return out;
}

ParsedArgs parseArgs(int argc, char **argv, int first, const std::vector<OptionSpec> &specs,
                     const std::string &command) {
  ParsedArgs args;
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // A negative number ("-6", "-.5") is an operand: amounts and levels may be below zero.
    const bool negativeNumber =
        arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-' || negativeNumber) {
      args.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      args.options_["help"] = "";
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      throw UsageError("unknown option '" + arg + "'" + helpHint(command));
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    // The first '=' splits, so "--name=a=b" gives the name "name" and the value "a=b"; "--name="
    // gives an empty value and does not take the next word.
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionSpec *option = findSpec(specs, name);
    if (option == nullptr) {
      throw UsageError("unknown option '--" + name + "'" + helpHint(command));
    }
    if (option->valueName == nullptr) {
      if (inlineValue)
        throw UsageError("option '--" + name + "' takes no value" + helpHint(command));
      args.options_[name] = "";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        throw UsageError("option '--" + name + "' needs a value (" + option->valueName + ")" +
                         helpHint(command));
      }
      // The next word is taken whatever it looks like, so "--name -x" sets the value "-x".
      inlineValue = argv[++i];
    }
    args.options_[name] = *inlineValue;
    // Flags are not recorded here, so values() finds nothing for them.
    args.given_.emplace_back(name, *inlineValue);
  }
  return args;
}

void expectOperands(const ParsedArgs &args, std::size_t min, std::size_t max,
                    const std::string &command) {
  const std::size_t n = args.operands().size();
  if (n < min) {
    throw UsageError("too few arguments" + helpHint(command));
  }
  // n > max makes index max valid: it is the first operand too many.
  if (n > max) {
    throw UsageError("unexpected argument '" + args.operands()[max] + "'" + helpHint(command));
  }
}

}  // namespace tarvo::cli
