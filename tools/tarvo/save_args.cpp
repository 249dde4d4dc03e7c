// What save and new share.
#include "save_args.h"

#include "bank_writer.h"
#include "errors.h"
#include "file_ops.h"
#include "text.h"

namespace tarvo::cli {

// Reads the --version option and words the line for a finished save. The option's value is used
// without a check, so call versionOption only when --version has one.
std::uint32_t versionOption(const ParsedArgs &args, const std::string &command) {
  const auto text = args.value("version");
  const auto code = saveVersionCode(*text);
  if (!code) {
    throw UsageError("unknown SoundFont version '" + *text +
                     "' (expected 2.00, 2.01 or 2.04); see 'tarvo " + command + " --help'");
  }
  return *code;
}

// The size is read from the file itself, so call this after the save.
std::string savedLine(const std::string &out, std::uint32_t code) {
  return "saved " + out + " (" + humanBytes(fileSize(out)) + ", version " + saveVersionText(code) +
         ")";
}

}  // namespace tarvo::cli
