// Modulator words decoded after the SoundFont 2.01 modulator source enumeration.
#include "mod_desc.h"

#include "gen_names.h"

namespace tarvo::cli {
namespace {

// Turns the raw 16-bit words of a modulator into phrases for a reader. A source word is split into
// bit fields: the controller flag decides which of the two number tables names the low seven bits,
// and curve, polarity and direction follow in that fixed order. A controller, curve or transform
// number that has no name is printed with its value instead of being rejected.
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

std::string midiController(unsigned cc) {
  const char *name = nullptr;
  switch (cc) {
    case 1:
      name = "Modulation";
      break;
    case 2:
      name = "Breath";
      break;
    case 4:
      name = "Foot";
      break;
    case 7:
      name = "Volume";
      break;
    case 8:
      name = "Balance";
      break;
    case 10:
      name = "Pan";
      break;
    case 11:
      name = "Expression";
      break;
    case 64:
      name = "Sustain";
      break;
    case 91:
      name = "Reverb Send";
      break;
    case 93:
      name = "Chorus Send";
      break;
    default:
      break;
  }
  std::string text = "CC " + std::to_string(cc);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

}  // namespace

std::string describeModSource(std::uint16_t src) {
  // Only a word that is zero as a whole reads "none". Index 0 with other bits set goes on, so
  // 0x0200 gives "No Controller, linear, bipolar, positive".
  if (src == 0) return "none";
  const unsigned index = src & 0x7F;
  const bool cc = (src & 0x80) != 0;
  const bool negative = (src & 0x100) != 0;
  const bool bipolar = (src & 0x200) != 0;
  // Six bits remain after the shift, so the type runs from 0 to 63 while the table covers 0 to 3;
  // hence the test before it is indexed.
  const unsigned type = src >> 10;
  static const char *const kTypes[] = {"linear", "concave", "convex", "switch"};
  std::string text = cc ? midiController(index) : generalController(index);
  text += ", ";
  text += type < 4 ? kTypes[type] : "curve " + std::to_string(type);
  text += bipolar ? ", bipolar" : ", unipolar";
  text += negative ? ", negative" : ", positive";
  return text;
}

std::string describeModDest(std::uint16_t dest) {
  // The low 15 bits are printed as stored, so 0x8003 gives "modulator 3".
  if ((dest & 0x8000) != 0) return "modulator " + std::to_string(dest & 0x7FFF);
  return genName(dest);
}

std::string describeModTransform(std::uint16_t trans) {
  switch (trans) {
    case 0:
      return "linear";
    case 2:
      return "absolute value";
    default:
      return "transform " + std::to_string(trans);
  }
}

}  // namespace tarvo::cli
