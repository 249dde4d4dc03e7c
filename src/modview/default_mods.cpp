// The default modulator table and the master-default operations over it. The preset level has
// no default modulators.
#include "modview/default_mods.h"

#include "model/mod_match.h"
#include "tarvo/modview.h"

namespace tarvo {
namespace {

// Sources: index in bits 0 to 6, controller flag bit 7, direction bit 8 (negative), polarity
// bit 9 (bipolar), type in bits 10 to 15 (0 linear, 1 concave, 3 switch).
constexpr SFModRec kDefaultMods[kDefaultModCount] = {
    {0x0502, 48, 960, 0, 0},         // velocity, negative concave -> initialAttenuation
    {0x0102, 8, -2400, 0x0D02, 0},   // velocity, negative -> initialFilterFc, scaled by a switch
    {0x000D, 6, 50, 0, 0},           // channel pressure -> vibLfoToPitch
    {0x0081, 6, 50, 0, 0},           // CC1 modulation wheel -> vibLfoToPitch
    {0x0587, 48, 960, 0, 0},         // CC7 volume, negative concave -> initialAttenuation
    {0x028A, 17, 500, 0, 0},         // CC10 pan, bipolar -> pan
    {0x058B, 48, 960, 0, 0},         // CC11 expression, negative concave -> initialAttenuation
    {0x00DB, 16, 200, 0, 0},         // CC91 -> reverbEffectsSend
    {0x00DD, 15, 200, 0, 0},         // CC93 -> chorusEffectsSend
    {0x020E, 52, 12700, 0x0010, 0},  // pitch wheel, bipolar -> fineTune, by the wheel's range
};

}  // namespace

const SFModRec &defaultMod(std::uint16_t e) { return kDefaultMods[e]; }

int defaultModFind(const SFModRec &m, std::uint16_t entries) {
  for (std::uint16_t e = 0; e < entries && e < kDefaultModCount; ++e) {
    if (modInstrumentMatch(kDefaultMods[e], m)) return e;
  }
  return -1;
}

}  // namespace tarvo

using namespace tarvo;

extern "C" SFErr sfLayerGetMasterDefaultModAmount(SFModRec *mod) {
  if (mod == nullptr) return SF_ERR_FAILED;
  mod->amount = 0;
  return SF_OK;
}

extern "C" SFErr sfSplitGetMasterDefaultModAmount(SFModRec *mod) {
  if (mod == nullptr) return SF_ERR_FAILED;
  const int e = defaultModFind(*mod);
  mod->amount = e < 0 ? std::int16_t{0} : defaultMod(static_cast<std::uint16_t>(e)).amount;
  return SF_OK;
}

extern "C" SFErr sfSplitGetFirstMasterDefaultModulator(SFModRec *outMod) {
  if (outMod == nullptr) return SF_ERR_FAILED;
  *outMod = defaultMod(0);
  return SF_OK;
}

// The record itself is the cursor: the entry it matches among 0 to 8 is replaced by the next.
extern "C" SFErr sfSplitGetNextMasterDefaultModulator(SFModRec *mod) {
  if (mod == nullptr) return SF_ERR_FAILED;
  const int e = defaultModFind(*mod, kDefaultModCount - 1);
  if (e < 0) return SF_ERR_MOD_NOT_FOUND;
  *mod = defaultMod(static_cast<std::uint16_t>(e + 1));
  return SF_OK;
}
