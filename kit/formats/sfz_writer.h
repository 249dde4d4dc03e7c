// SFZ text for a bank's presets: what SFZ can express of each region, and what it cannot.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/sfz_regions.h"

namespace tarvo::kit {

// The opcodes of one region, in writing order ("sample" first). `sampleFile` is the path the
// region names for its sample. Generators SFZ cannot carry are added to `lost` by name.
std::vector<std::pair<std::string, std::string>> regionOpcodes(const Region &region,
                                                               const std::string &sampleFile,
                                                               std::vector<std::string> *lost);

// The SFZ text of one preset: a comment naming it, then its regions. With `master`, under a
// <master> header of its own (the form several presets take in one file).
std::string presetSfz(const PresetRegions &preset,
                      const std::map<SFSmplHandle, std::string> &sampleFiles, bool master,
                      std::vector<std::string> *lost);

// A file name made of `text`: characters that paths or shells treat specially become '_'.
std::string fileNameOf(const std::string &text);

}  // namespace tarvo::kit
