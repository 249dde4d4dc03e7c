// One sample as one mono Ogg Vorbis stream, in memory: the form SoundFont 3 stores each sample
// in. Encoded through libsndfile, decoded through libvorbisfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo::kit {

// Encodes `frames` points at `rate` Hz. `points` hold 16-bit values, or 24-bit values when
// `bits` is 24. `quality` is on the scale of oggenc's -q (0 to 10). Throws FormatError (a rate
// the encoder refuses, for one).
std::vector<std::uint8_t> encodeVorbis(const std::int32_t *points, std::size_t frames,
                                       unsigned bits, std::uint32_t rate, double quality);

// Decodes one stream to 16-bit points, as FluidSynth does when it loads a SoundFont 3 bank (the
// same decoder and the same conversion, so the points are the ones it plays). Throws
// FormatError for bytes that are not one whole mono Ogg Vorbis stream.
std::vector<std::int16_t> decodeVorbis(const std::uint8_t *data, std::size_t size);

}  // namespace tarvo::kit
