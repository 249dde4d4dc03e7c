// tkBankToSfz: a bank's presets written as SFZ files with their samples as WAV files.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/guard.h"
#include "common/owned_text.h"
#include "formats/format_errors.h"
#include "formats/sfz_regions.h"
#include "formats/sfz_writer.h"
#include "tarvo/kit_formats.h"

namespace tarvo::kit {
namespace {

// Writes a bank's presets as SFZ text and their samples as WAV files. tkBankToSfz flattens the
// bank with bankRegions, then exports the samples, because the SFZ text has to name the paths that
// exportSamples hands back. presetSfz then makes the text for each preset, which goes into one
// common file or a file of its own, and adds what SFZ could not carry to a report. EngineFailure
// takes an engine error code out of the nested loops to the call's return.
struct EngineFailure {
  SFErr code;
};

std::string lower(std::string text) {
  // The cast matters for bytes above 0x7f, since tolower is undefined for negative values other
  // than EOF.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void writeText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the test below also catches an error that shows only then, such
  // as a full disk.
  out.close();
  if (!out) throw FileError("cannot write " + path);
}

// Exports every sample the regions play to dir/samples/NAME.wav, each once, and gives the path
// each region names (relative to the SFZ files).
std::map<SFSmplHandle, std::string> exportSamples(SFBankHandle bank,
                                                  const std::vector<PresetRegions> &presets,
                                                  const std::string &dir) {
  std::map<SFSmplHandle, std::string> files;
  std::set<std::string> taken;  // file names in lower case: some file systems ignore case
  bool madeDir = false;
  for (const PresetRegions &p : presets)
    for (const Region &r : p.regions) {
      // ROM samples get no file and no entry in the map. A sample shared by several regions or
      // presets is exported the first time it turns up.
      if ((r.sample.type & 0x8000) != 0 || files.count(r.sample.handle)) continue;
      std::string base = fileNameOf(r.sample.name), name = base + ".wav";
      // Two samples named Piano become "Piano.wav" and "Piano #2.wav"; one named PIANO would also
      // move on to a number, since the comparison is in lower case.
      for (int n = 2; taken.count(lower(name)); ++n)
        name = base + " #" + std::to_string(n) + ".wav";
      taken.insert(lower(name));
      // Waits for the first sample to export, so a bank without one gets no samples directory.
      if (!madeDir) {
        std::filesystem::create_directories(dir + "/samples");
        madeDir = true;
      }
      SFErr code = sfSmplExport2Wave(bank, r.sample.handle, (dir + "/samples/" + name).c_str());
      if (code != SF_OK) throw EngineFailure{code};
      // Entered only after the export has succeeded, and without `dir`, so the path holds wherever
      // the directory is moved.
      files[r.sample.handle] = "samples/" + name;
    }
  return files;
}

std::string presetFileName(const PresetRegions &p) {
  char prefix[16];
  // Bank 0, preset 5 gives "000-005 ", so files sort by bank and then by preset.
  std::snprintf(prefix, sizeof prefix, "%03u-%03u ", p.bank, p.preset);
  return prefix + fileNameOf(p.name) + ".sfz";
}

}  // namespace
}  // namespace tarvo::kit

using namespace tarvo::kit;

TK_API TKErr tkBankToSfz(SFBankHandle bank, const char *dir, const char *bankFile, char **report,
                         char **message) {
  if (report) *report = nullptr;
  if (message) *message = nullptr;
  return guarded([&]() -> TKErr {
    if (!bank || !dir) return TK_ERR_ARGUMENT;
    try {
      const std::vector<PresetRegions> presets = bankRegions(bank);
      const std::map<SFSmplHandle, std::string> files = exportSamples(bank, presets, dir);
      std::string lostText, bankText = "// SFZ written by tarvo from a SoundFont 2 bank\n";
      std::set<std::string> names;
      for (const PresetRegions &p : presets) {
        std::vector<std::string> lost;
        bool rom = false;
        // Noted per preset, because ROM regions have no WAV file and the report has to say so.
        for (const Region &r : p.regions) rom = rom || (r.sample.type & 0x8000) != 0;
        if (bankFile) {
          bankText += "\n";
          bankText += presetSfz(p, files, true, &lost);
        } else {
          // Cuts off the four characters of ".sfz" so that a number can go before the extension.
          const std::string base = presetFileName(p), stem = base.substr(0, base.size() - 4);
          std::string name = base;
          for (int n = 2; names.count(lower(name)); ++n)
            name = stem + " #" + std::to_string(n) + ".sfz";
          names.insert(lower(name));
          writeText(std::string(dir) + "/" + name, presetSfz(p, files, false, &lost));
        }
        if (rom) lost.push_back("ROM samples");
        if (lost.empty()) continue;
        // The buffer holds just the numbers; the preset's name is appended to the string on its
        // own, so its length can't overrun it. A line reads: preset 000:005 "Piano": not carried:
        // ROM samples.
        char label[32];
        std::snprintf(label, sizeof label, "preset %03u:%03u \"", p.bank, p.preset);
        lostText.append(label).append(p.name).append("\": not carried:");
        for (std::size_t i = 0; i < lost.size(); ++i) lostText += (i ? ", " : " ") + lost[i];
        lostText += "\n";
      }
      if (bankFile) writeText(std::string(dir) + "/" + bankFile, bankText);
      // The report comes last, so when memory runs out here the SFZ and WAV files have already
      // been written.
      if (!lostText.empty() && giveText(lostText, report) != TK_OK) return TK_ERR_NOMEM;
      return TK_OK;
    } catch (const EngineFailure &e) {
      // The engine's own code becomes the result, and the message stays null.
      return e.code;
    } catch (const FormatError &e) {
      return conversionFailure(e, message);
    } catch (const std::filesystem::filesystem_error &e) {
      // Wrapped as a FileError so that a directory that can't be made is reported the same way as
      // a file that can't be written.
      return conversionFailure(FileError(e.what()), message);
    }
  });
}
