// Command-line parsing: the commands' option specifications and the parsed result.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::cli {

struct OptionSpec {
  const char *name;       // without the leading "--"
  const char *valueName;  // null for a flag; else the placeholder shown in help ("TEXT")
};

// Options and operands of one command line. "--name value", "--name=value", "-h" for "--help"
// and the short forms -o (--output), -n (--dry-run), -f (--force) and -q (--quiet) are
// understood; "--" ends the options.
class ParsedArgs {
 public:
  bool has(const std::string &option) const { return options_.count(option) != 0; }
  std::optional<std::string> value(const std::string &option) const;
  // Every value given to an option that may be repeated ("--zone 1 --zone 3"), in order.
  std::vector<std::string> values(const std::string &option) const;
  const std::vector<std::string> &operands() const { return operands_; }

  std::map<std::string, std::string> options_;              // the last value of each option
  std::vector<std::pair<std::string, std::string>> given_;  // every option in order
  std::vector<std::string> operands_;
};

// Parses argv[first..argc). Throws UsageError for an unknown option or a missing value;
// `command` names the command in the message ("ls").
ParsedArgs parseArgs(int argc, char **argv, int first, const std::vector<OptionSpec> &specs,
                     const std::string &command);

// The name of `names` nearest to `given` when it is near enough to be a slip ("did you mean"),
// else empty.
std::string closestName(const std::string &given, const std::vector<std::string> &names);

// Throws UsageError unless the command has between min and max operands.
void expectOperands(const ParsedArgs &args, std::size_t min, std::size_t max,
                    const std::string &command);

}  // namespace tarvo::cli
