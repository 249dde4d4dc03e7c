/* Preset, instrument, zone and sample queries. */
#ifndef TARVO_QUERIES_H
#define TARVO_QUERIES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
