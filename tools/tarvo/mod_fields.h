// The modulator fields set-mod and del-mod take as options (--source, --dest, --amount-source,
// --transform), and how both name a modulator and its zones in messages.
#pragma once

#include <string>

#include "cli_args.h"
#include "mod_zones.h"
#include "tarvo.h"

// The option lines of the modulator fields, shared by both commands' help.
#define TARVO_MOD_FIELD_HELP                                                                     \
  "  --source S         the source: NAME [bipolar] [[-]CURVE] (default none), e.g. cc1,\n"       \
  "                     \"velocity -concave\", \"pitchwheel bipolar\", or its number; see\n"     \
  "                     'tarvo mods --help' for the words\n"                                     \
  "  --dest D           the generator it acts on: a name such as initialFilterFc, or a number\n" \
  "  --amount-source S  the source that scales the amount (default none)\n"                      \
  "  --transform T      linear (default), abs, or a number\n"

namespace tarvo::cli {

// The record the options describe; the amount stays 0. With `destNeeded` --dest must be given.
SFModRec recordOf(const ParsedArgs &args, const std::string &command, bool destNeeded);

// "cc1 -> initialFilterFc (amount source none, transform linear)".
std::string describe(const SFModRec &m);

// "splits 1, 2 of instrument "Piano"".
std::string zonesText(const ModZones &z);

}  // namespace tarvo::cli
