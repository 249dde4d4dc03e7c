/* The synthesizer device-manager interface of TARVO32.
 *
 * TARVO32 reaches a synthesizer device only through manager libraries that it loads at run
 * time. This header is everything a manager needs: it is self-contained (it includes only
 * <stdint.h> and <stddef.h>) and a manager written outside the project builds against it
 * alone. Two shapes of manager exist:
 *
 *  - the KORVA manager, KORVA32.DLL (KORVA32.so on this system), which exports the data record
 *    `KorvaManager`: its query function hands out the enumeration table (version 0x10001) and
 *    the device table (versions 0x80000 to 0x80003);
 *  - dispatch managers, which export one dispatch entry that takes messages: zorman32.dll with
 *    `ZORManager`, q5530man.dll with `Qor5530Manager`, or the library and entry that a KORVA
 *    device record names as the device's server.
 *
 * Every call returns 0 for success. Records that cross the interface have the exact byte
 * layout given with them on every build (packed, little-endian); records are passed by address.
 *
 * Library names: the engine asks for a library by the name a Windows host would use; on this
 * system a final ".dll" (any case) becomes ".so" and the rest is kept as written, and the file
 * is searched in the directories of TARVO_MANAGER_PATH (colon-separated), then in the
 * directory where the substitute managers are installed.
 */
#ifndef TARVO_MANAGER_H
#define TARVO_MANAGER_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define TARVO_MANAGER_EXPORT __declspec(dllexport)
#else
#define TARVO_MANAGER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TARVO_MANAGER_ASSERT(cond, what) static_assert(cond, what)
extern "C" {
#else
#define TARVO_MANAGER_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* ---- Library and symbol names ------------------------------------------------------------- */

#define KORVA_LIBRARY_NAME "KORVA32.DLL"
#define KORVA_MANAGER_SYMBOL "KorvaManager"
#define ZOR_LIBRARY_NAME "zorman32.dll"
#define ZOR_ENTRY_NAME "ZORManager"
#define QOR5530_LIBRARY_NAME "q5530man.dll"
#define QOR5530_ENTRY_NAME "Qor5530Manager"

/* ---- The KORVA manager -------------------------------------------------------------------- */

#define KORVA_ENUM_IFACE_VERSION 0x10001u
#define KORVA_DEV_IFACE_V0 0x80000u
#define KORVA_DEV_IFACE_V1 0x80001u /* adds getVerPair */
#define KORVA_DEV_IFACE_V2 0x80002u /* adds midiOpen, midiClose, midiShortMsg */
#define KORVA_DEV_IFACE_V3 0x80003u /* samples are sent at their own bit depth */

/* Writes the table granted for `version` into *table and returns 0, or writes null and returns
 * nonzero for a version not granted. */
typedef uint32_t (*KorvaQueryFn)(uint32_t version, void **table);

/* The exported data record `KorvaManager`: two pointer-sized words, the query and a zero. */
typedef struct KorvaManagerRecord {
  KorvaQueryFn query;
  uintptr_t reserved; /* 0 */
} KorvaManagerRecord;

typedef void (*KorvaReservedFn)(void); /* a slot the engine never calls */

/* The enumeration table (version 0x10001): 8 slots. `index` is the KORVA device index, the
 * position of a device in this enumeration. */
typedef struct KorvaEnumIface {
  uint32_t (*count)(uint16_t *count);                 /* 0 */
  uint32_t (*info)(uint16_t index, uint8_t *devInfo); /* 1: fills a KorvaDevInfo */
  KorvaReservedFn reserved2;                          /* 2 */
  KorvaReservedFn reserved3;                          /* 3 */
  uint32_t (*begin)(uint16_t index);                  /* 4: before memSize */
  uint32_t (*end)(uint16_t index);                    /* 5: after memSize */
  KorvaReservedFn reserved6;                          /* 6 */
  uint32_t (*memSize)(uint16_t index, uint32_t *size, uint32_t *second); /* 7 */
} KorvaEnumIface;

/* The device table (versions 0x80000 to 0x80003): 16 slots. `handle` is the device handle
 * written by openDevice, `value` the attach value written by attach. */
typedef struct KorvaDevIface {
  KorvaReservedFn reserved0;                                               /* 0 */
  KorvaReservedFn reserved1;                                               /* 1 */
  uint32_t (*attach)(uint32_t handle, uint32_t *value);                    /* 2 */
  uint32_t (*detach)(uint32_t handle, uint32_t value);                     /* 3 */
  uint32_t (*loadSample)(uint32_t handle, uint32_t value, uint8_t *chunk); /* 4: a sample chunk */
  uint32_t (*freeSample)(uint32_t handle, uint32_t sampleHandle);          /* 5 */
  uint32_t (*loadHydra)(uint32_t handle, uint32_t value, const uint8_t *image);    /* 6 */
  uint32_t (*clear)(uint32_t handle, uint32_t value);                              /* 7 */
  uint32_t (*memSize)(uint32_t handle, uint32_t *totalWords, uint32_t *freeWords); /* 8 */
  uint32_t (*openDevice)(uint16_t index, uint32_t *handle);                        /* 9 */
  /* 10: the sound-engine name, at most 16 characters and a zero byte */
  uint32_t (*engineName)(uint16_t index, char *text);
  uint32_t (*checkRoom)(uint32_t bytesPlus0x200000);                        /* 11: 0 when it fits */
  uint32_t (*getVerPair)(uint16_t index, uint16_t *major, uint16_t *minor); /* 12, from V1 */
  uint32_t (*midiOpen)(uint32_t handle);                                    /* 13, from V2 */
  uint32_t (*midiClose)(uint32_t handle);                                   /* 14, from V2 */
  uint32_t (*midiShortMsg)(uint32_t handle, uint32_t message);              /* 15, from V2 */
} KorvaDevIface;

TARVO_MANAGER_ASSERT(sizeof(KorvaManagerRecord) == 2 * sizeof(void *), "KorvaManager: 2 words");
TARVO_MANAGER_ASSERT(sizeof(KorvaEnumIface) == 8 * sizeof(void *), "KorvaEnumIface: 8 slots");
TARVO_MANAGER_ASSERT(sizeof(KorvaDevIface) == 16 * sizeof(void *), "KorvaDevIface: 16 slots");

/* ---- Dispatch managers -------------------------------------------------------------------- */

/* A parameter holds a number or a record's address; handle is 0 before a device is open. */
typedef uint32_t (*MgrDispatchFn)(uint32_t handle, uint32_t message, uintptr_t param1,
                                  uintptr_t param2);

enum {
  MGR_GET_NUM_DEV = 104, /* p1: uint16_t *count */
  MGR_GET_CAPS = 106,    /* p1: device index (0 with an open handle), p2: MgrDevCaps */
  MGR_GET_VERSION = 309, /* p1: uint16_t *major, p2: uint16_t *minor */
  MGR_OPEN = 2001,       /* p1: uint32_t *handle, p2: device index */
  MGR_CLOSE = 2002,
  MGR_LOAD_SAMPLE = 2003, /* p1: sample chunk */
  MGR_FREE_SAMPLE = 2004, /* p1: device sample handle */
  MGR_PLAY_SAMPLE = 2005, /* p1: MgrPlayRecord */
  MGR_LOAD_HYDRA = 2006,  /* p1: hydra image */
  MGR_CLEAR = 2007,
  MGR_NOTE_ON = 2009,      /* p1: note + 65536 * velocity */
  MGR_NOTE_OFF = 2010,     /* p1: note */
  MGR_CONTROLLER = 2011,   /* p1: controller + 65536 * value */
  MGR_PITCH_BEND = 2012,   /* p1: first + 65536 * second */
  MGR_CHN_PRESSURE = 2013, /* p1: pressure */
  MGR_ROM_EXTRACT = 2015,  /* p1: MgrRomRequest */
  MGR_GET_DRAM_SIZE = 2016 /* p1: uint32_t *totalWords, p2: uint32_t *freeWords */
};

/* Answers with a meaning to the engine. */
#define MGR_ANSWER_NOT_SUPPORTED 32777u /* a sample chunk the device cannot take */
#define MGR_ANSWER_NO_ROOM 32778u       /* no room for the sample */
#define MGR_ANSWER_CREATE 107u          /* ROM extraction: the file could not be created */
#define MGR_ANSWER_WRITE 901u           /* ROM extraction: the file could not be written */

/* ---- Records ------------------------------------------------------------------------------ */

/* Device flag: the device takes SoundFont data. */
#define MGR_FLAG_SOUNDFONT 0x200u

#pragma pack(push, 1)

/* A KORVA device, filled by KorvaEnumIface.info; 102 bytes. */
typedef struct KorvaDevInfo {
  uint16_t size; /* 102, written by the caller */
  uint32_t reserved2;
  uint32_t flags; /* MGR_FLAG_SOUNDFONT */
  uint32_t reserved10;
  char romName[4]; /* no terminator */
  uint32_t romVersion;
  char deviceName[40];     /* zero-terminated */
  char servingLibrary[20]; /* "KORVA32.DLL" for a device the KORVA manager serves itself */
  char servingEntry[20];   /* the dispatch entry of another serving library */
} KorvaDevInfo;

/* A dispatch device, filled by MGR_GET_CAPS; 338 bytes. */
typedef struct MgrDevCaps {
  uint16_t size; /* 338, written by the caller */
  uint32_t attr; /* attribute word */
  uint32_t identity;
  char romName[4]; /* no terminator */
  uint32_t romVersion;
  uint32_t reserved18;
  uint32_t flags; /* MGR_FLAG_SOUNDFONT */
  char deviceName[32];
  char soundEngine[16];
  uint8_t reserved74[256];
  uint32_t versionA;
  uint32_t versionB;
} MgrDevCaps;

/* The header of a sample chunk (MGR_LOAD_SAMPLE, KorvaDevIface.loadSample); the chunk's data
 * follows it in the same buffer of MGR_SAMPLE_CHUNK_SIZE bytes. */
typedef struct MgrSampleChunk {
  uint32_t byteCount;    /* bytes in this chunk, header included */
  uint32_t reserved4;    /* 0 */
  uint32_t sampleHandle; /* 0xFFFFFFFF from the engine; the manager writes the handle */
  uint32_t roomChecked;  /* 0 from the engine */
  uint8_t unused16[4];
  uint16_t one20;      /* 1 */
  uint32_t totalBytes; /* data bytes of the whole sample */
  uint32_t sampleRate;
  uint16_t bitsPerPoint; /* 16, or 24 in the KORVA_DEV_IFACE_V3 format */
  uint16_t one32;        /* 1 */
} MgrSampleChunk;
#define MGR_SAMPLE_CHUNK_SIZE 32766u
#define MGR_SAMPLE_CHUNK_DATA_MAX (MGR_SAMPLE_CHUNK_SIZE - sizeof(MgrSampleChunk)) /* 32732 */

/* The header of a hydra image (MGR_LOAD_HYDRA, KorvaDevIface.loadHydra): a pdta LIST in the
 * SoundFont 2.01 layout (phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr), in one buffer
 * of MGR_HYDRA_IMAGE_SIZE bytes. */
typedef struct MgrHydraImage {
  uint32_t zero;     /* 0 */
  char listId[4];    /* "LIST" */
  uint32_t listSize; /* bytes from offset 12 to the end of the image */
  char formType[4];  /* "pdta" */
} MgrHydraImage;
#define MGR_HYDRA_IMAGE_SIZE 61440u

/* A play request (MGR_PLAY_SAMPLE). */
typedef struct MgrPlayRecord {
  uint32_t kind; /* 0 RAM sample, 1 ROM sample, 0xFFFFFFFF stop */
  uint32_t unused4;
  uint32_t sampleHandle; /* the sample's device handle */
  int32_t pitchOffset;   /* cents */
  uint32_t romStart;     /* ROM: the sample's start; RAM: 0 */
  uint32_t romEnd;       /* ROM: the sample's end; RAM: 0 */
  uint32_t loopStart;
  uint32_t loopEnd;
} MgrPlayRecord;

/* A ROM extraction request (MGR_ROM_EXTRACT): the manager writes the points from start to end
 * to the file at `path`. */
typedef struct MgrRomRequest {
  uint32_t start;
  uint32_t end;
  uint16_t marker; /* 0xFFFF */
  char path[260];  /* zero-terminated */
} MgrRomRequest;

#pragma pack(pop)

TARVO_MANAGER_ASSERT(sizeof(KorvaDevInfo) == 102, "KorvaDevInfo is 102 bytes");
TARVO_MANAGER_ASSERT(offsetof(KorvaDevInfo, flags) == 6, "KorvaDevInfo.flags");
TARVO_MANAGER_ASSERT(offsetof(KorvaDevInfo, romName) == 14, "KorvaDevInfo.romName");
TARVO_MANAGER_ASSERT(offsetof(KorvaDevInfo, deviceName) == 22, "KorvaDevInfo.deviceName");
TARVO_MANAGER_ASSERT(offsetof(KorvaDevInfo, servingLibrary) == 62, "KorvaDevInfo.servingLibrary");
TARVO_MANAGER_ASSERT(offsetof(KorvaDevInfo, servingEntry) == 82, "KorvaDevInfo.servingEntry");
TARVO_MANAGER_ASSERT(sizeof(MgrDevCaps) == 338, "MgrDevCaps is 338 bytes");
TARVO_MANAGER_ASSERT(offsetof(MgrDevCaps, identity) == 6, "MgrDevCaps.identity");
TARVO_MANAGER_ASSERT(offsetof(MgrDevCaps, flags) == 22, "MgrDevCaps.flags");
TARVO_MANAGER_ASSERT(offsetof(MgrDevCaps, deviceName) == 26, "MgrDevCaps.deviceName");
TARVO_MANAGER_ASSERT(offsetof(MgrDevCaps, soundEngine) == 58, "MgrDevCaps.soundEngine");
TARVO_MANAGER_ASSERT(offsetof(MgrDevCaps, versionA) == 330, "MgrDevCaps.versionA");
TARVO_MANAGER_ASSERT(sizeof(MgrSampleChunk) == 34, "sample chunk header is 34 bytes");
TARVO_MANAGER_ASSERT(offsetof(MgrSampleChunk, totalBytes) == 22, "MgrSampleChunk.totalBytes");
TARVO_MANAGER_ASSERT(offsetof(MgrSampleChunk, bitsPerPoint) == 30, "MgrSampleChunk.bitsPerPoint");
TARVO_MANAGER_ASSERT(sizeof(MgrHydraImage) == 16, "hydra image header is 16 bytes");
TARVO_MANAGER_ASSERT(sizeof(MgrPlayRecord) == 32, "play record is 32 bytes");
TARVO_MANAGER_ASSERT(sizeof(MgrRomRequest) == 270, "ROM request is 270 bytes");
TARVO_MANAGER_ASSERT(offsetof(MgrRomRequest, path) == 10, "MgrRomRequest.path");

#ifdef __cplusplus
}
#endif

#endif
