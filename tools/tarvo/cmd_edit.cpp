// tarvo edit --script: several edits in one run, the bank written once at the end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bank.h"
#include "bank_writer.h"
#include "commands.h"
#include "errors.h"
#include "progress.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// Runs a script of editing commands against one open bank and writes that bank back once. The text
// is read whole, cut into numbered lines, split into words and parsed into ParsedLine entries, all
// before the bank is opened, so a mistake in the last line is found before the first edit is made.
// The edits then run in script order on the same bank, each seeing the results of those before it.
// An error at any stage after reading carries the line number and the script's name.
struct ScriptLine {
  std::size_t number;              // from 1
  std::vector<std::string> words;  // the command and its arguments
};

// Splits a line into words as a shell does for plain words: blanks separate, "..." and '...'
// quote (a backslash escapes " and \ inside double quotes, and any character outside quotes).
std::vector<std::string> splitWords(const std::string &line, std::size_t number,
                                    const std::string &where) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the text of the word, so that "" still yields an empty argument. Quoted and
  // plain parts that touch join up: ab"c d"e is the single word abc de.
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A backslash that ends the line has nothing to escape and falls through to the last branch,
    // which keeps it as a plain character.
    if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '"' || c == '\'') {
      const char quote = c;
      for (++i;; ++i) {
        // Lines are cut before they are split into words, so a quote cannot run on to the next
        // line.
        if (i >= line.size()) {
          throw UsageError(format("line %zu of ", number) + where + ": a quote is not closed");
        }
        if (line[i] == quote) break;
        // Before any other character the backslash is kept, so "a\b" stays a\b; inside single
        // quotes it is always literal.
        if (quote == '"' && line[i] == '\\' && i + 1 < line.size() &&
            (line[i + 1] == '"' || line[i + 1] == '\\')) {
          ++i;
        }
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to end it.
  if (inWord) words.push_back(word);
  return words;
}

std::string readScript(const std::string &path) {
  std::FILE *f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw ToolError("cannot read " + path + ": " + systemError(errno));
  std::string text;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  // Saved at once, since fclose may change errno before the message is built.
  const int err = errno;
  if (f != stdin) std::fclose(f);
  if (failed) throw ToolError("cannot read " + path + ": " + systemError(err));
  return text;
}

std::vector<ScriptLine> scriptLines(const std::string &text, const std::string &where) {
  std::vector<ScriptLine> lines;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // Steps over the newline. For a last line without one this is text.size() + 1, which also ends
    // the loop.
    at = end + 1;
    ++number;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;  // blank or a comment
    lines.push_back({number, splitWords(line, number, where)});
  }
  return lines;
}

bool isWriteBackOption(const std::string &name) {
  for (const OptionSpec &o : writeBackOptions()) {
    if (name == o.name) return true;
  }
  return false;
}

// A line ready to run: parseLine has made sure that command->edit is set, and the bank path is
// already the first operand.
struct ParsedLine {
  std::size_t number;
  const Command *command;
  ParsedArgs args;
};

ParsedLine parseLine(const ScriptLine &line, const std::string &bankPath,
                     const std::string &where) {
  const std::string at = format("line %zu of ", line.number) + where + ": ";
  // Every line kept by scriptLines has a character that is not blank, so there is at least one
  // word.
  const Command *command = findCommand(line.words.front());
  if (command == nullptr || command->edit == nullptr) {
    throw UsageError(at + "'" + line.words.front() +
                     "' is not an editing command (see the list "
                     "under 'editing a bank' in 'tarvo --help')");
  }
  // The write-back options are taken out because they apply to the whole run and are read from the
  // edit command's own arguments.
  std::vector<OptionSpec> options;
  for (const OptionSpec &o : command->options) {
    if (!isWriteBackOption(o.name)) options.push_back(o);
  }
  std::vector<char *> argv;
  // parseArgs wants writable char pointers, so it gets a copy of the words. argv points into these
  // strings, which must not change until parsing is done.
  std::vector<std::string> words = line.words;
  for (std::string &w : words) argv.push_back(w.data());
  ParsedArgs args;
  try {
    // Parsing starts at index 1, after the command name.
    args = parseArgs(static_cast<int>(argv.size()), argv.data(), 1, options, command->name);
  } catch (const UsageError &e) {
    throw UsageError(at + e.what());
  }
  if (args.has("help")) throw UsageError(at + "--help is not an edit");
  // The edit functions expect the operands of a full command line, bank first: "import a.wav"
  // becomes BANK, a.wav, and importFiles takes its files from operand 1 on.
  args.operands_.insert(args.operands_.begin(), bankPath);
  return {line.number, command, args};
}

int runEditScript(const ParsedArgs &args) {
  expectOperands(args, 1, 1, "edit");
  const std::string &path = args.operands()[0];
  const auto script = args.value("script");
  if (!script) throw UsageError("edit needs --script FILE ('-' for standard input)");
  const std::string where = *script == "-" ? std::string("standard input") : *script;
  std::vector<ParsedLine> edits;
  for (const ScriptLine &line : scriptLines(readScript(*script), where)) {
    edits.push_back(parseLine(line, path, where));
  }
  // The target is checked before the bank is read, so a refusal comes before any edit is made.
  checkWriteBackTarget(args, path);
  Progress progress;
  const Bank bank = openForWriteBack(path, args, progress);
  for (const ParsedLine &e : edits) {
    const std::string at = format("line %zu of ", e.number) + where + ": ";
    try {
      // An exception leaves the function before writeBankBack, which drops the edits already made.
      // Each handler rethrows the same type with the line added, and EngineError keeps its code.
      e.command->edit(bank, e.args);
    } catch (const EngineError &err) {
      throw EngineError(err.code(), at + err.what());
    } catch (const UsageError &err) {
      throw UsageError(at + err.what());
    } catch (const ToolError &err) {
      throw ToolError(at + err.what());
    }
  }
  writeBankBack(bank, args, progress);
  return kExitOk;
}

}  // namespace

// No edit function is given at the end of this entry, so parseLine refuses "edit" as a script line
// and scripts cannot nest.
const Command kEditCommand = {
    "edit",
    "make several edits in one run, from a script",
    "tarvo edit BANK --script FILE",
    "Reads editing commands from FILE ('-' for standard input), one a line, written as on the\n"
    "command line without 'tarvo' and without BANK:\n"
    "\n"
    "    rename preset 0:0 \"Concert Grand\"\n"
    "    set-gen instrument Piano --zone 2 attackVolEnv 0.01\n"
    "    set-range instrument Piano --zone 2 key 0-64\n"
    "\n"
    "Words are split at blanks; \"...\" and '...' quote, a backslash escapes. Blank lines and\n"
    "lines starting with # are skipped (a name starting with # is quoted: \"#12\"). The edits\n"
    "are made in order and BANK is written once at the end; when any line fails, nothing is\n"
    "written and the error names the line. The write-back options below belong on this command\n"
    "line, not on the script's lines.\n"
    "\n"
    "Lines can bring records in: 'import IN.wav... [--name NAME]' adds samples from WAV files,\n"
    "and 'copy-preset SRC B:P', 'copy-instrument SRC NAME', 'copy-sample SRC NAME' (with\n"
    "their options) copy from the bank SRC into BANK, which is their DST. --no-duplicates\n"
    "holds for its own line.\n"
    "\n"
    "options:\n"
    "  --script FILE the edits, one a line\n",
    writeBackOptions({{"script", "FILE"}}),
    runEditScript,
};

}  // namespace tarvo::cli
