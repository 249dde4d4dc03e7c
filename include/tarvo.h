/* TARVO32: the SoundFont 2 bank edit engine. A host includes this one header.
 * docs/host-notes.md lists where the library is stricter or safer than a host may expect. */
#ifndef TARVO_H
#define TARVO_H

#include "tarvo/device.h"
#include "tarvo/edit.h"
#include "tarvo/engine.h"
#include "tarvo/extensions.h"
#include "tarvo/fileio.h"
#include "tarvo/instances.h"
#include "tarvo/modview.h"
#include "tarvo/queries.h"
#include "tarvo/samples.h"
#include "tarvo/sferr.h"
#include "tarvo/types.h"
#include "tarvo/version.h"
#include "tarvo/wav.h"
#include "tarvo/writer.h"
#include "tarvo/xbank.h"

#endif
