/* INFO editing and saving banks. */
#ifndef TARVO_WRITER_H
#define TARVO_WRITER_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
