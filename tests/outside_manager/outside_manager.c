/* A small dispatch manager built from manager.h alone (its include path holds nothing else of
 * the project): one device, "Outside Synth", served as zorman32 with the entry ZORManager. */
#include <string.h>

#include "manager.h"

static uint32_t g_open = 0; /* the handle given out, 0 when closed */

TARVO_MANAGER_EXPORT uint32_t ZORManager(uint32_t handle, uint32_t message, uintptr_t param1,
                                         uintptr_t param2) {
  switch (message) {
    case MGR_GET_NUM_DEV:
      *(uint16_t *)param1 = 1;
      return 0;
    case MGR_GET_VERSION:
      *(uint16_t *)param1 = 2;
      *(uint16_t *)param2 = 0;
      return 0;
    case MGR_GET_CAPS: {
      MgrDevCaps *caps = (MgrDevCaps *)param2;
      if (caps->size != sizeof(MgrDevCaps) || (handle == 0 && param1 != 0)) return 1;
      caps->attr = 7;
      caps->identity = 0x7Au;
      memcpy(caps->romName, "OUTR", 4);
      caps->romVersion = 0x30001;
      caps->flags = MGR_FLAG_SOUNDFONT;
      memset(caps->deviceName, 0, sizeof caps->deviceName);
      strcpy(caps->deviceName, "Outside Synth");
      memset(caps->soundEngine, 0, sizeof caps->soundEngine);
      strcpy(caps->soundEngine, "OUTSIDE");
      caps->versionA = 0x20003;
      caps->versionB = 0x10000;
      return 0;
    }
    case MGR_OPEN:
      if (g_open != 0 || param2 != 0) return 1;
      g_open = 0x77;
      *(uint32_t *)param1 = g_open;
      return 0;
    case MGR_CLOSE:
      if (handle == 0 || handle != g_open) return 1;
      g_open = 0;
      return 0;
    case MGR_CLEAR:
      return handle != 0 && handle == g_open ? 0 : 1;
    case MGR_GET_DRAM_SIZE:
      if (handle == 0 || handle != g_open) return 1;
      *(uint32_t *)param1 = 4096;
      *(uint32_t *)param2 = 4096;
      return 0;
    default:
      return 1;
  }
}
