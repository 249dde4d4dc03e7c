// SoundFont 3 to SoundFont 2 and back. SoundFont 3 is SoundFont 2 with each sample stored as
// one mono Ogg Vorbis stream in smpl (the form FluidSynth and MuseScore read): ifil 3.x, a
// sample header's start and end are byte offsets of its stream in smpl, its loop points count
// from the first decoded point, and its type has the Ogg Vorbis bit (0x10). ROM samples and
// samples without the bit keep the SoundFont 2 form. Everything else (INFO, the pdta records
// other than the sample headers) is copied as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvo::kit {

struct ConvertOptions {
  double quality = 3.0;  // oggenc's -q scale, 0 to 10 (SoundFont 2 to 3 only)
  unsigned threads = 0;  // 0: one per processor
  // Called on the calling thread after each sample: (samples done, samples in all).
  std::function<void(std::uint32_t, std::uint32_t)> progress;
};

// The version a SoundFont file states (ifil); throws FormatError for a file that is no bank.
void soundFontVersion(const std::string &path, std::uint16_t *major, std::uint16_t *minor);

// Each writes `outPath` whole (created or truncated) or throws FormatError naming what is
// wrong (the sample, for a bad stream); the caller removes a partial output.
// SoundFont 3 in, SoundFont 2.01 out: each stream decoded to 16-bit points, followed by the 46
// zero points SoundFont 2 asks for; terminal records without a name get "EOP", "EOI", "EOS".
void convertSf3ToSf2(const std::string &inPath, const std::string &outPath,
                     const ConvertOptions &options);
// SoundFont 2 in (2.04's 24-bit samples encoded from all 24 bits), SoundFont 3.1 out.
void convertSf2ToSf3(const std::string &inPath, const std::string &outPath,
                     const ConvertOptions &options);

}  // namespace tarvo::kit
