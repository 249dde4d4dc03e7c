/* Handles and the records that cross the TARVO32 interface. */
#ifndef TARVO_TYPES_H
#define TARVO_TYPES_H

#include <stdint.h>

#include "tarvo/sferr.h"

#if defined(_WIN32)
#if defined(TARVO_BUILDING_LIBRARY)
#define TARVO_API __declspec(dllexport)
#else
#define TARVO_API __declspec(dllimport)
#endif
#else
#define TARVO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TARVO_EXTERN_C_BEGIN extern "C" {
#define TARVO_EXTERN_C_END }
#else
#define TARVO_EXTERN_C_BEGIN
#define TARVO_EXTERN_C_END
#endif

/* Handles are the addresses of records inside the engine; a host treats them as opaque. Layers
 * (preset zones) and splits (instrument zones) are the same kind of record. */
struct SFBank;
struct SFPreset;
struct SFInstr;
struct SFSmpl;
struct SFZone;
struct SFInstance;
typedef struct SFBank *SFBankHandle;
typedef struct SFPreset *SFPresetHandle;
typedef struct SFInstr *SFInstrHandle;
typedef struct SFSmpl *SFSmplHandle;
typedef struct SFZone *SFLayerHandle;
typedef struct SFZone *SFSplitHandle;
typedef struct SFInstance *SFInstanceHandle;

/* The 4-byte SoundFont 2 generator record: operator, then amount. A range generator carries its
 * low value in byte 2 and its high value in byte 3. */
typedef struct SFGenRec {
  uint16_t oper;
  union {
    int16_t shAmount; /* most generators: a signed amount */
    uint16_t wAmount; /* index generators */
    struct {
      uint8_t lo;
      uint8_t hi;
    } range; /* keyRange, velRange */
  } amount;
} SFGenRec;

/* The 10-byte SoundFont 2 modulator record. */
typedef struct SFModRec {
  uint16_t srcOper;
  uint16_t destOper;
  int16_t amount;
  uint16_t amtSrcOper;
  uint16_t transOper;
} SFModRec;

#endif
