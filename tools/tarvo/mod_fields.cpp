// The modulator fields of set-mod and del-mod.
#include "mod_fields.h"

#include <optional>

#include "errors.h"
#include "mod_words.h"
#include "text.h"

namespace tarvo::cli {
namespace {

// A null fallback makes the option mandatory. Any other fallback goes through the same parser as
// typed text, so it must be a word that parse accepts: without --transform, "linear" is parsed as
// if the user had given it.
std::uint16_t fieldOption(const ParsedArgs &args, const char *option, const char *fallback,
                          std::optional<std::uint16_t> (*parse)(const std::string &),
                          const std::string &command) {
  const std::optional<std::string> text = args.value(option);
  if (!text && fallback == nullptr) {
    throw UsageError(std::string("--") + option + " is needed; see 'tarvo " + command + " --help'");
  }
  const std::optional<std::uint16_t> v = parse(text ? *text : fallback);
  if (!v) {
    throw UsageError(std::string("--") + option + " '" + forTerminal(*text) +
                     "' is not a modulator field; see 'tarvo " + command + " --help'");
  }
  return *v;
}

}  // namespace

// Without destNeeded, --dest is not read here and destOper stays 0 from the value initialization.
// As 0 is also a generator number, the caller must not take it as a sign that no destination was
// given.
SFModRec recordOf(const ParsedArgs &args, const std::string &command, bool destNeeded) {
  SFModRec m{};
  m.srcOper = fieldOption(args, "source", "none", parseModSource, command);
  m.amtSrcOper = fieldOption(args, "amount-source", "none", parseModSource, command);
  m.transOper = fieldOption(args, "transform", "linear", parseModTransform, command);
  if (destNeeded) m.destOper = fieldOption(args, "dest", nullptr, parseModDest, command);
  return m;
}

std::string describe(const SFModRec &m) {
  return modSourceWords(m.srcOper) + " -> " + modDestWords(m.destOper) + " (amount source " +
         modSourceWords(m.amtSrcOper) + ", transform " + modTransformWords(m.transOper) + ")";
}

// The plural follows the size of chosen while the list comes from numbers, so the two must agree
// for the text to read right. One chosen layer numbered 3 gives "layer 3 of " and the label.
std::string zonesText(const ModZones &z) {
  std::string text = z.layers ? "layer" : "split";
  if (z.chosen.size() > 1) text += "s";
  for (std::size_t i = 0; i < z.numbers.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(z.numbers[i]);
  }
  return text + " of " + z.label;
}

}  // namespace tarvo::cli
