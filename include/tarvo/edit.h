/* Editing presets, instruments, zones and bank numbers. */
#ifndef TARVO_EDIT_H
#define TARVO_EDIT_H

#include "tarvo/types.h"

TARVO_EXTERN_C_BEGIN

TARVO_EXTERN_C_END

#endif
