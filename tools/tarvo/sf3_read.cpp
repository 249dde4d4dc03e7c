// SoundFont 3 banks for the reading commands, decoded through the companion library.
#include "sf3_read.h"

#include <chrono>
#include <cstdio>

#include "errors.h"
#include "progress.h"
#include "tarvo/kit.h"
#include "text.h"

namespace tarvo::cli {

// Detects SoundFont 3 banks and decodes them to a SoundFont 2 file, with a progress line that
// watches the output grow. Library messages are released with tkFree on success and failure alike.
bool isSoundFont3(const std::string &path) {
  std::uint16_t major = 0, minor = 0;
  char *message = nullptr;
  const TKErr code = tkSoundFontVersion(path.c_str(), &major, &minor, &message);
  tkFree(message);
  return code == TK_OK && major == 3;
}

void decodeSoundFont3(const std::string &path, const std::string &out, const std::string &shown) {
  const auto start = std::chrono::steady_clock::now();
  Progress progress;
  progress.phase("decoding the SoundFont 3 bank " + shown, out);
  char *message = nullptr;
  const TKErr code = tkSf3ToSf2(path.c_str(), out.c_str(), nullptr, &message);
  // Copied before the message is freed, since the exception still needs the text; without a
  // message, the code's own text stands in.
  const std::string reason = message ? message : tkCodeText(code);
  tkFree(message);
  // Stops the drawing thread and clears its line before the error or the notice appears.
  progress.clear();
  if (code != TK_OK) throw ToolError("cannot read " + shown + ": " + reason);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "tarvo: %s is a SoundFont 3 bank: reading its samples decoded (%.1f s)\n",
               forTerminal(shown).c_str(), seconds);
}

}  // namespace tarvo::cli
