/* Zone instances: alternative generator sets of a zone. */
#ifndef TARVO_INSTANCES_H
#define TARVO_INSTANCES_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
