// Text and JSON forms of the bank records that ls and show share.
#pragma once

#include <string>

#include "bank.h"
#include "json.h"

namespace tarvo::cli {

// "000:001" for bank 0, preset 1.
std::string presetId(std::uint16_t bank, std::uint16_t preset);
// A name for a terminal, in double quotes.
std::string quotedName(const std::string &name);

// One line each, without the newline.
std::string presetLine(const PresetRow &p);
std::string instrumentLine(const InstrRow &i);
std::string sampleLine(const SampleRow &s);

void presetJson(JsonWriter &j, const PresetRow &p);
void instrumentJson(JsonWriter &j, const InstrRow &i);
void sampleJson(JsonWriter &j, const SampleRow &s);

}  // namespace tarvo::cli
