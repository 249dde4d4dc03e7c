// Command-line parsing: a command's option specifications become one CLI11 parser, whose result
// is handed to the command as ParsedArgs and whose errors are told in the tool's one-line form.
#include "cli_args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

#include "errors.h"

namespace tarvo::cli {
namespace {

constexpr char kMarker = '\x1f';

std::string unmarked(std::string word) {
  if (!word.empty() && word[0] == kMarker) word.erase(0, 1);
  return word;
}

// Turns the words of a command line into a ParsedArgs, checked against the option list of one
// command. parseArgs looks options up with findSpec and stores their text; value and values then
// read that result, and expectOperands checks the operand count afterwards. A bad command line
// ends in a UsageError whose message closes with the hint built here.
std::string helpHint(const std::string &command) { return "; see 'tarvo " + command + " --help'"; }

// The short forms of the options that many commands share.
struct ShortForm {
  const char *name;
  const char *flag;
};
constexpr ShortForm kShortForms[] = {
    {"output", "-o"}, {"dry-run", "-n"}, {"force", "-f"}, {"quiet", "-q"}};

const char *shortFormOf(const char *name) {
  for (const ShortForm &s : kShortForms) {
    if (std::strcmp(s.name, name) == 0) return s.flag;
  }
  return nullptr;
}

// Names must match in full, so a shortened option finds nothing. The pointer leads into `specs`
// and holds only while that vector is unchanged.
const OptionSpec *findSpec(const std::vector<OptionSpec> &specs, const std::string &name) {
  for (const OptionSpec &s : specs) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// A negative number ("-6", "-.5") is an operand: amounts and levels may be below zero.
bool isNegativeNumber(const std::string &arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         ((arg[1] >= '0' && arg[1] <= '9') ||
          (arg[1] == '.' && arg.size() > 2 && arg[2] >= '0' && arg[2] <= '9'));
}

// "did you mean" for a name given wrongly: the nearest of `names` by edit distance, when it is
// near enough to be a slip of the fingers (at most 2 edits, and fewer than half the letters).
std::size_t editDistance(const std::string &a, const std::string &b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string unknownOptionError(const std::string &arg, const std::vector<OptionSpec> &specs,
                               const std::string &command) {
  std::string name = arg;
  const std::size_t eq = name.find('=');
  if (eq != std::string::npos) name.resize(eq);
  std::vector<std::string> names{"help"};
  for (const OptionSpec &s : specs) names.emplace_back(s.name);
  std::string bare = name;
  bare.erase(0, bare.find_first_not_of('-'));
  const std::string near = closestName(bare, names);
  return "unknown option '" + name + "'" +
         (near.empty() ? std::string() : " (did you mean '--" + near + "'?)") + helpHint(command);
}

}  // namespace

std::string closestName(const std::string &given, const std::vector<std::string> &names) {
  std::string best;
  std::size_t bestDistance = 3;
  for (const std::string &n : names) {
    const std::size_t d = editDistance(given, n);
    if (d < bestDistance && 2 * d < std::max(given.size(), n.size())) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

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
  // Words as CLI11 takes them. A flag given a value ("--json=yes") is refused here, as CLI11
  // would read it as a boolean; "-.5", which CLI11 would take for an option, goes in behind a
  // marker byte that no option starts with and that is taken off again below.
  // Words after "--" are operands whatever they look like; they are kept from CLI11, which
  // with extras allowed would count "--" among them.
  std::vector<std::string> words;
  std::vector<std::string> afterEnd;
  bool optionsEnded = false;
  bool valueNext = false;  // the word before is an option that takes this word as its value
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded) {
      afterEnd.push_back(std::move(arg));
      continue;
    }
    if (!valueNext && arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool isValue = valueNext;
    valueNext = false;
    if (!isValue && arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      const OptionSpec *s = findSpec(specs, arg.substr(2, eq == std::string::npos ? eq : eq - 2));
      if (s != nullptr && s->valueName == nullptr && eq != std::string::npos) {
        throw UsageError("option '--" + std::string(s->name) + "' takes no value" +
                         helpHint(command));
      }
      valueNext = s != nullptr && s->valueName != nullptr && eq == std::string::npos;
    } else if (!isValue && arg.size() == 2 && arg[0] == '-') {
      for (const OptionSpec &s : specs) {
        const char *shortForm = shortFormOf(s.name);
        valueNext = valueNext || (shortForm != nullptr && arg == shortForm && s.valueName);
      }
    }
    if (isNegativeNumber(arg) && arg[1] == '.') arg.insert(0, 1, kMarker);
    words.push_back(std::move(arg));
  }

  CLI::App app{"", command};
  app.set_help_flag();                     // help is the tool's own text, not CLI11's
  app.allow_extras();                      // unknown options are reported below, with a suggestion
  app.allow_windows_style_options(false);  // "/path" is an operand on every system
  bool help = false;
  app.add_flag("-h,--help", help);
  // Each option keeps every value it is given, in order; a flag counts its occurrences.
  std::deque<std::vector<std::string>> values;
  std::deque<std::int64_t> counts;
  std::vector<std::pair<const OptionSpec *, CLI::Option *>> added;
  for (const OptionSpec &s : specs) {
    std::string names = std::string("--") + s.name;
    if (const char *shortForm = shortFormOf(s.name)) names = std::string(shortForm) + "," + names;
    CLI::Option *o = nullptr;
    if (s.valueName == nullptr) {
      o = app.add_flag(names, counts.emplace_back(0));
    } else {
      o = app.add_option(names, values.emplace_back())
              ->type_name(s.valueName)
              ->allow_extra_args(false)
              ->take_all();
    }
    added.emplace_back(&s, o);
  }
  std::vector<std::string> operands;
  app.add_option("operands", operands)->expected(0, -1);

  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch &e) {
    // "--version: 1 required V missing": the option that lacks its value.
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    for (const auto &[declared, option] : added) {
      if (option->check_name(name) && declared->valueName != nullptr) {
        throw UsageError("option '--" + std::string(declared->name) + "' needs a value (" +
                         declared->valueName + ")" + helpHint(command));
      }
    }
    throw UsageError(what + helpHint(command));
  } catch (const CLI::ParseError &e) {
    throw UsageError(std::string(e.what()) + helpHint(command));
  }
  const std::vector<std::string> unknown = app.remaining();
  if (!unknown.empty()) throw UsageError(unknownOptionError(unknown.front(), specs, command));

  ParsedArgs args;
  if (help) args.options_["help"] = "";
  std::size_t valueAt = 0;
  std::size_t countAt = 0;
  for (const auto &[declared, option] : added) {
    if (declared->valueName == nullptr) {
      if (counts[countAt++] > 0) args.options_[declared->name] = "";
      continue;
    }
    for (const std::string &v : values[valueAt]) {
      args.options_[declared->name] = unmarked(v);
      args.given_.emplace_back(declared->name, unmarked(v));
    }
    ++valueAt;
  }
  for (const std::string &o : operands) args.operands_.push_back(unmarked(o));
  args.operands_.insert(args.operands_.end(), afterEnd.begin(), afterEnd.end());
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
