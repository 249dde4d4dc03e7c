// Modulator fields described after the SoundFont 2.01 modulator source enumeration: the exported
// tkModFieldDescribe.
#include <string>

#include "common/guard.h"
#include "common/owned_text.h"
#include "modwords/mod_bits.h"
#include "names/gen_table.h"

namespace tarvo::kit {
namespace {

// Turns one raw 16-bit modulator field into a readable phrase for display. tkModFieldDescribe
// picks a describer by field kind, and the describer's string is copied into the caller's
// fixed-size buffer. A source word is taken apart bit by bit, its index looked up among the MIDI
// or the general controllers depending on the controller flag. Values without a name are still
// described, by their number.
std::string generalController(unsigned index) {
  switch (index) {
    case 0:
      return "No Controller";
    case 2:
      return "Note-On Velocity";
    case 3:
      return "Note-On Key Number";
    case 10:
      return "Poly Pressure";
    case 13:
      return "Channel Pressure";
    case 14:
      return "Pitch Wheel";
    case 16:
      return "Pitch Wheel Sensitivity";
    case 127:
      return "Link";
    default:
      return "general controller " + std::to_string(index);
  }
}

// Null means no name is listed; describeSource then shows the bare number, as in "CC 20".
const char *midiControllerName(unsigned cc) {
  switch (cc) {
    case 1:
      return "Modulation";
    case 2:
      return "Breath";
    case 4:
      return "Foot";
    case 7:
      return "Volume";
    case 8:
      return "Balance";
    case 10:
      return "Pan";
    case 11:
      return "Expression";
    case 64:
      return "Sustain";
    case 91:
      return "Reverb Send";
    case 93:
      return "Chorus Send";
    default:
      return nullptr;
  }
}

// 0x0502 has index 2, the negative bit and curve type 1, giving "Note-On Velocity, concave,
// unipolar, negative". Only a word that is zero throughout is "none"; 0x0100 still reads "No
// Controller, linear, unipolar, negative".
std::string describeSource(std::uint16_t src) {
  if (src == 0) return "none";
  const unsigned index = src & kModIndexMask;
  std::string text;
  if ((src & kModControllerFlag) != 0) {
    text = "CC " + std::to_string(index);
    if (const char *name = midiControllerName(index)) text += std::string(" (") + name + ")";
  } else {
    text = generalController(index);
  }
  const unsigned type = src >> kModTypeShift;
  text += ", ";
  // The type is six bits wide, 0 to 63, but `kModCurves` has four entries, so the test also keeps
  // the index inside the table.
  text += type < 4 ? kModCurves[type] : "curve " + std::to_string(type);
  text += (src & kModBipolar) != 0 ? ", bipolar" : ", unipolar";
  text += (src & kModNegative) != 0 ? ", negative" : ", positive";
  return text;
}

// The top bit marks a link and the other 15 bits number the modulator: 0x8003 gives "modulator 3".
std::string describeDest(std::uint16_t dest) {
  if ((dest & kModLinkedDest) != 0) return "modulator " + std::to_string(dest & 0x7FFF);
  return genName(dest);
}

std::string describeTransform(std::uint16_t trans) {
  switch (trans) {
    case 0:
      return "linear";
    case 2:
      return "absolute value";
    default:
      return "transform " + std::to_string(trans);
  }
}

}  // namespace
}  // namespace tarvo::kit

extern "C" TK_API TKErr tkModFieldDescribe(uint32_t field, uint16_t value,
                                           char text[TK_MOD_TEXT_SIZE]) {
  using namespace tarvo::kit;
  if (text == nullptr) return TK_ERR_ARGUMENT;
  // Cleared first, so an unknown field kind leaves an empty string in the buffer.
  text[0] = '\0';
  return guarded([&] {
    switch (field) {
      case TK_MOD_SOURCE:
        copyToBuffer(describeSource(value), text, TK_MOD_TEXT_SIZE);
        return TK_OK;
      case TK_MOD_DEST:
        copyToBuffer(describeDest(value), text, TK_MOD_TEXT_SIZE);
        return TK_OK;
      case TK_MOD_TRANSFORM:
        copyToBuffer(describeTransform(value), text, TK_MOD_TEXT_SIZE);
        return TK_OK;
      default:
        return TK_ERR_ARGUMENT;
    }
  });
}
