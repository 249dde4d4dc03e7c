// The in-memory records of a bank. Lists are singly linked through a leading `next` field.
// Presets and instruments also keep the record before them (`prev`) and the last of their zones
// (`zoneTail`), so that appending zones and unlinking records need no walk; model/owner_list.h
// keeps both up to date, and code that links or unlinks presets, instruments or zones goes
// through it. The SoundFont 2 file records (phdr, inst, shdr, bag) sit inside them
// byte for byte; file_records.h converts them to and from file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "tarvo/extensions.h"
#include "tarvo/types.h"

// File records, exactly as laid out in a SoundFont 2 file (field widths and order, no padding).
#pragma pack(push, 1)
struct PhdrRecord {
  char name[20];  // not necessarily zero-terminated
  std::uint16_t preset;
  std::uint16_t bank;
  std::uint16_t bagIndex;  // scratch while loading, writing or downloading
  std::uint32_t library;
  std::uint32_t genre;
  std::uint32_t morphology;
};
struct InstRecord {
  char name[20];
  std::uint16_t bagIndex;
};
struct ShdrRecord {
  char name[20];
  std::uint32_t start;  // positions in sample points
  std::uint32_t end;
  std::uint32_t loopStart;
  std::uint32_t loopEnd;
  std::uint32_t sampleRate;
  std::uint8_t originalPitch;
  std::int8_t pitchCorrection;
  std::uint16_t sampleLink;  // file index of the partner; meaningful while loading and writing
  std::uint16_t sampleType;  // SampleType bits
};
struct BagRecord {
  std::uint16_t genIndex;
  std::uint16_t modIndex;
};
#pragma pack(pop)

static_assert(sizeof(PhdrRecord) == 38);
static_assert(sizeof(InstRecord) == 22);
static_assert(sizeof(ShdrRecord) == 46);
static_assert(sizeof(BagRecord) == 4);
static_assert(sizeof(SFGenRec) == 4);
static_assert(sizeof(SFModRec) == 10);
static_assert(offsetof(ShdrRecord, sampleType) == 44);
static_assert(offsetof(PhdrRecord, library) == 26);

namespace tarvo {
enum SampleType : std::uint16_t {
  kSampleMono = 1,
  kSampleRight = 2,
  kSampleLeft = 4,
  kSampleLinked = 8,
  kSampleRom = 0x8000,
};
inline constexpr std::uint16_t kGenInstrument = 41;
inline constexpr std::uint16_t kGenKeyRange = 43;
inline constexpr std::uint16_t kGenVelRange = 44;
inline constexpr std::uint16_t kGenSampleId = 53;
inline constexpr std::uint32_t kInfoTextItems = 9;

// A range generator as a file holds it: the operator, then the low and the high byte.
inline SFGenRec rangeGen(std::uint16_t oper, std::uint8_t lo, std::uint8_t hi) {
  SFGenRec rec{};
  rec.oper = oper;
  rec.amount.range.lo = lo;
  rec.amount.range.hi = hi;
  return rec;
}
}  // namespace tarvo

struct SFGen {
  SFGen *next;
  SFGenRec rec;
};

struct SFMod {
  SFMod *next;
  SFModRec rec;
};

// One generator set of a zone (an instance).
struct SFInstance {
  SFInstance *next;  // following set of the same zone
  SFGen *gens;
};

// A zone's modulator set: the same shape as a generator set.
struct SFModSet {
  SFModSet *next;
  SFMod *mods;
};

struct SFBank;
struct SFPreset;
struct SFInstr;
struct SFSmpl;

// An index of one list of a bank (model/name_index.h): an open-addressing table of the list's
// records by a key (a display name, a sample's stored name, or a preset's numbers). Not part of
// the file; a bank starts without one, and a table is made only for long lists.
struct SFIndexSlot {
  const void *record;  // null: a free slot
  std::uint64_t hash;  // of the record's key
};
// What a copy-number search of a base name found (model/name_index.h): every copy number from 1
// up to, not including, `next` gave a name that a record showed, as long as no record has left
// the table since (`takes` still the table's).
struct SFCopyHint {
  std::uint64_t hash;  // of `base`; 0 with next 0: an empty entry
  std::uint32_t next;
  std::uint32_t takes;
  char base[20];
};
struct SFRecordIndex {
  SFIndexSlot *slots;      // `capacity` slots; null: no table
  std::uint32_t capacity;  // a power of two
  std::uint32_t count;     // records in the table
  std::uint32_t keyless;   // records of the list whose display name cannot be formed
  const void *head;        // the list head when the table last agreed with the list
  SFCopyHint *hints;       // `capacity` entries in the block of `slots`; null for tables without
  std::uint32_t takes;     // records taken out of the table since it was made
};

// A layer (preset zone) or a split (instrument zone).
struct SFZone {
  SFZone *next;
  BagRecord bag;  // scratch while loading, writing or downloading
  std::uint8_t keyLo;
  std::uint8_t keyHi;
  std::uint8_t velLo;
  std::uint8_t velHi;
  void *target;          // SFInstr for a layer, SFSmpl for a split; null for a global zone
  SFInstance ownGens;    // the zone's own set; ownGens.next starts the chain of further sets
  SFInstance *currGens;  // the current set: ownGens or a set of its chain
  SFGen *genCursor;      // what the next generator walk step returns
  SFModSet ownMods;
  SFModSet *currMods;  // always &ownMods
  SFMod *modCursor;
};
using SFLayer = SFZone;
using SFSplit = SFZone;

struct SFPreset {
  SFPreset *next;
  PhdrRecord phdr;
  std::uint32_t copyNum;  // 0 when the display name is the stored name
  SFZone *layers;
  SFPreset *prev;        // the record before this one in the bank's list; null at the head
  const SFBank *inBank;  // the bank whose list `prev` refers to
  SFZone *zoneTail;      // the last layer; null when unknown (then found by walking the list)
};

struct SFInstr {
  SFInstr *next;
  InstRecord inst;
  SFZone *splits;
  SFInstr *prev;         // the record before this one in the bank's list; null at the head
  const SFBank *inBank;  // the bank whose list `prev` refers to
  SFZone *zoneTail;      // the last split; null when unknown (then found by walking the list)
  std::uint32_t index;   // list position, set by the writer and by device downloads
  std::uint32_t copyNum;
  std::uint32_t useCount;  // layers whose target this is
  std::uint32_t devMark;
};

struct SFSmpl {
  SFSmpl *next;
  ShdrRecord shdr;
  SFSmpl *linked;       // stereo or linked partner; a reference, not owned
  std::uint32_t index;  // list position, set by the writer and by device downloads
  std::uint32_t copyNum;
  std::uint32_t useCount;  // splits whose target this is
  char *dataFile;          // separate sample data file (malloc'ed); null: data in the source file
  std::uint32_t dataOffset;
  std::uint32_t writtenStart;  // first point in the smpl chunk being written
  std::uint32_t bitSize;       // 16 or 24
  std::uint32_t devMark;
  std::int32_t devHandle;  // -1 when not in the device
  const SFBank *inBank;    // the bank whose list holds it; null while in none
  SFSmpl *prev;            // the sample before it in that list (a hint, model/sample_links.h)
};

// A chunk that the reader does not interpret and the writer copies back from the source file.
struct SFChunkRef {
  SFChunkRef *next;
  std::uint32_t id;      // as the four characters stand in the file (fourcc)
  std::uint32_t size;    // as in its header
  std::uint32_t offset;  // absolute file offset of its data
};

struct SFTempFile {
  SFTempFile *next;
  char *path;  // engine heap copy
};

struct SFVersion {
  std::uint16_t major;
  std::uint16_t minor;
};

struct SFInfoItem {
  std::uint32_t length;  // every byte of the block, terminator and padding included
  unsigned char *text;   // null when absent; a present, empty item has a block and length 0
};

struct SFChunkHead {
  std::uint32_t id;
  std::uint32_t size;
};

struct SFBank {
  std::int32_t srcFile;  // open source file; -1 when none
  std::int32_t dstFile;  // file being written by a save; -1 otherwise
  char *srcPath;         // null for a bank made by sfNew
  // The source file as it was found when it was opened (or written by a save): a save refuses
  // to read from or replace a source that another program has changed since.
  tarvo::platform::FileStamp srcStamp;
  std::uint32_t riffSize;
  std::uint32_t smplOffset;  // absolute offset of the smpl data; 0 when none
  std::uint32_t smplSize;    // bytes
  std::uint32_t sm24Offset;  // absolute offset of the sm24 data; 0 when none
  std::uint32_t sm24Size;    // bytes of sm24 data: low bytes of the first sm24Size points
  std::uint32_t infoLoaded;
  SFVersion ifil;
  SFVersion iver;
  SFInfoItem info[tarvo::kInfoTextItems];  // irom, isng, INAM, IPRD, IENG, ISFT, ICRD, ICMT, ICOP
  SFChunkRef *infoExtra;                   // newest first: the reverse of file order
  SFChunkRef *sdtaExtra;
  SFChunkRef *pdtaExtra;
  SFChunkRef *riffExtra;
  SFPreset *presets;
  SFInstr *instrs;
  SFSmpl *smpls;
  SFSmpl *lastRomSmpl;
  // Nonzero while every sample's `linked` links back to it (or it links to itself), so that no
  // sample but its partner can link to a sample: set for a new bank and by the loader when the
  // file's links are so; the edits keep it true. Zero: a deletion looks at every sample.
  std::uint32_t linksMutual;
  std::uint32_t chunkDepth;  // the writer's stack of open chunks
  SFChunkHead chunkHeads[4];
  std::uint32_t chunkStarts[4];
  SFTempFile *tempFiles;
  SFSmpl ***importSmplMaps[2];  // source and destination sample arrays of a preset import
  std::uint32_t checkDupSmpl;
  std::uint32_t pairMode;
  SFRecordIndex presetNames;      // the presets by display name
  SFRecordIndex presetNumbers;    // the presets by bank and preset number
  SFRecordIndex instrNames;       // the instruments by display name
  SFRecordIndex smplNames;        // the samples by the name they show
  SFRecordIndex smplStoredNames;  // the samples by stored name
  TarvoLoadFault loadFault;       // what the last sfLoadInfo or sfLoadFile found wrong
};
