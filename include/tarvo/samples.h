/* Sample store: header items, ROM samples, deletion, links, extraction. */
#ifndef TARVO_SAMPLES_H
#define TARVO_SAMPLES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
