/* Bank lifecycle and unit conversions. */
#ifndef TARVO_ENGINE_H
#define TARVO_ENGINE_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

/* Makes an empty bank (version 2.01, INAM "User Bank", ISFT "TARVO v1.36:"). 11 when memory
 * runs out or 30 banks are live already. */
TARVO_API SFErr sfNew(SFBankHandle *outBank);

/* Closes the bank's source file; 1 when none is open or the close fails. Later operations that
 * need the file open it again by its path. */
TARVO_API SFErr sfClose(SFBankHandle bank);

/* Frees the bank and all it owns and deletes the sample data files its imports made. The handle
 * and every handle into the bank are dead afterwards. Always 0. */
TARVO_API SFErr sfRelease(SFBankHandle bank);

/* Seconds to timecents: 1200 * log2(seconds). Not above 0: *out = 0.0 and 1. */
TARVO_API SFErr sfCnvSecToTimeCent(double seconds, double *outTimeCents);
/* Hertz to absolute cents (from 8.176 Hz). Not above 0: *out = 0.0 and 1. */
TARVO_API SFErr sfCnvHzToCent(double hertz, double *outCents);
/* Timecents to seconds. Always 0. */
TARVO_API SFErr sfCnvTimeCentToSec(double timeCents, double *outSeconds);
/* Absolute cents to hertz. Always 0. */
TARVO_API SFErr sfCnvCentToHz(double cents, double *outHertz);

TARVO_EXTERN_C_END

#endif
