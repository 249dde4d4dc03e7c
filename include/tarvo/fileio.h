/* Opening banks and reading their INFO list and hydra. */
#ifndef TARVO_FILEIO_H
#define TARVO_FILEIO_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
