// Conversions between SoundFont 2 units and seconds or hertz.
#include <cmath>

#include "tarvo/engine.h"

namespace {
constexpr double kInvBaseHz = 0.1223091976516634;    // 1 / 8.176, nearest double
constexpr double kInvCents = 0.0008333333333333334;  // 1 / 1200, nearest double
constexpr double kBaseHz = 8.176;                    // MIDI key 0

// Base-2 logarithm as a quotient of base-10 ones: for 8 it is 0.903 / 0.301, about 3.
double log2ByLog10(double x) { return std::log10(x) / std::log10(2.0); }
}  // namespace

// One second is 0 and each doubling adds 1200: 2 s gives 1200, 0.5 s gives -1200.
extern "C" SFErr sfCnvSecToTimeCent(double seconds, double *outTimeCents) {
  if (!(seconds > 0.0)) {  // also catches NaN
    *outTimeCents = 0.0;
    return SF_ERR_FAILED;
  }
  *outTimeCents = 1200.0 * log2ByLog10(seconds);
  return SF_OK;
}

extern "C" SFErr sfCnvHzToCent(double hertz, double *outCents) {
  // Zero, negative and NaN input have no logarithm to return, so the result is 0 with an error.
  if (!(hertz > 0.0)) {
    *outCents = 0.0;
    return SF_ERR_FAILED;
  }
  *outCents = 1200.0 * log2ByLog10(hertz * kInvBaseHz);
  return SF_OK;
}

extern "C" SFErr sfCnvTimeCentToSec(double timeCents, double *outSeconds) {
  *outSeconds = std::pow(2.0, timeCents * kInvCents);
  return SF_OK;
}

// 0 cents gives 8.176 Hz; 6900 gives 8.176 * 2^5.75, about 440 Hz.
extern "C" SFErr sfCnvCentToHz(double cents, double *outHertz) {
  *outHertz = kBaseHz * std::pow(2.0, cents * kInvCents);
  return SF_OK;
}
