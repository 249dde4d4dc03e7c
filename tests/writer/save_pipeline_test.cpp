// The save pipeline: binding to the written file, saving over the source with its temporary
// save file and backup, copies, version codes, and every failure on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/bank.h"
#include "model/info_items.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/memory.h"
#include "samples/sample_reader.h"
#include "tarvo.h"
#include "writer_fixture.h"

namespace {

using namespace tarvo::test;
namespace platform = tarvo::platform;
using platform::FileOp;

// The points of a sample as the engine reads them now (2 or 3 bytes each).
Bytes pointsOf(SFBank *bank, const SFSmpl *s) {
  tarvo::SampleReader reader;
  Bytes out;
  if (tarvo::sampleReaderOpen(bank, s, &reader) == SF_OK) {
    out.resize(std::size_t{reader.remaining} * reader.width);
    if (tarvo::sampleReaderRead(&reader, reader.remaining, out.data()) != SF_OK) out.clear();
  }
  tarvo::sampleReaderClose(&reader);
  return out;
}

// Points as 3-byte 24-bit values: 16-bit points get a zero low byte.
Bytes as24(const std::vector<std::int32_t> &points, std::uint32_t bits) {
  Bytes out;
  for (std::int32_t p : points) {
    putLE(out, static_cast<std::uint32_t>(p) << (bits == 16 ? 8 : 0), 3);
  }
  return out;
}

SFChunkRef *addRef(SFChunkRef **list, const char *id, std::uint32_t size, std::uint32_t offset) {
  auto *r = tarvo::newRecord<SFChunkRef>();
  r->id = tarvo::getU32LE(reinterpret_cast<const unsigned char *>(id));
  r->size = size;
  r->offset = offset;
  r->next = *list;
  *list = r;
  return r;
}

// A bank made with sfNew, with a 16-bit and a 24-bit sample from sample data files, zones, a
// modulator and foreign chunks in every list, saved once to bank.sf2 so that it is bound to it.
// `fresh` is then a new imported 24-bit sample, which the next save copies in.
class SavedBank {
 public:
  SavedBank() : tmpEnv_("TMP", tmp_.path().c_str()) {
    EXPECT_EQ(sfNew(&bank_), SF_OK);
    a_ = addSample("A", signal(100, 1, 16), 16);
    b_ = addSample("B", signal(33, 2, 24), 24);
    SFInstr *instr = newInstr("Inst", {a_, b_});
    SFPreset *preset = tarvo::newRecord<SFPreset>();
    std::memcpy(preset->phdr.name, "Preset", 6);
    preset->phdr.preset = 3;
    preset->next = bank_->presets;
    bank_->presets = preset;
    SFZone *layer = zone(instr);
    auto *m = tarvo::newRecord<SFMod>();
    m->rec = SFModRec{0x0502, 48, 960, 0, 0};
    layer->ownMods.mods = m;
    preset->layers = layer;
    ++instr->useCount;
    // Foreign chunks, read from a scratch file the first save copies them from.
    const std::string scratch = dir_.file("foreign.bin");
    writeFile(scratch, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'});
    bank_->srcPath = tarvo::heapStrDup(scratch.c_str());
    addRef(&bank_->infoExtra, "ISBJ", 3, 0);
    addRef(&bank_->sdtaExtra, "xtra", 4, 3);
    addRef(&bank_->pdtaExtra, "pext", 2, 7);
    addRef(&bank_->riffExtra, "JUNK", 5, 2);
    EXPECT_EQ(sfSaveAsToOrg(bank_, path_.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
    std::filesystem::remove(scratch);
    fresh_ = addSample("Fresh", signal(20, 3, 24), 24);
    original_ = readFile(path_);
  }
  ~SavedBank() { (void)sfRelease(bank_); }

  SFBank *bank() const { return bank_; }
  const std::string &path() const { return path_; }
  const TempDir &dir() const { return dir_; }
  const TempDir &tmp() const { return tmp_; }
  const Bytes &original() const { return original_; }
  SFSmpl *fresh() const { return fresh_; }
  SFSmpl *a() const { return a_; }
  SFSmpl *b() const { return b_; }
  std::vector<std::int32_t> freshPoints() const { return signal(20, 3, 24); }

  // The directory holds the bank file and the fresh sample's data file only.
  std::vector<std::string> expectedEntries() const { return {"Fresh.dat", "bank.sf2"}; }
  // The same, once a failed save with a backup may have made the backup (a second name of the
  // old file) before the new file could take its place: a backup holds the whole old file.
  std::vector<std::string> entriesBesideBackup() const {
    std::vector<std::string> names = dir_.entries();
    const auto backup = std::find(names.begin(), names.end(), "bank.bak");
    if (backup != names.end()) {
      EXPECT_EQ(readFile(dir_.file("bank.bak")), original_);
      names.erase(backup);
    }
    return names;
  }

 private:
  SFSmpl *addSample(const std::string &name, const std::vector<std::int32_t> &points,
                    std::uint32_t bits) {
    auto *s = tarvo::newRecord<SFSmpl>();
    std::memcpy(s->shdr.name, name.data(), name.size());
    s->shdr.sampleRate = 44100;
    s->shdr.originalPitch = 60;
    s->shdr.sampleType = tarvo::kSampleMono;
    s->devHandle = -1;
    SFSmpl **tail = &bank_->smpls;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = s;
    giveData(bank_, s, dir_.file(name + ".dat"), points, bits);
    return s;
  }
  SFInstr *newInstr(const char *name, std::initializer_list<SFSmpl *> samples) {
    auto *instr = tarvo::newRecord<SFInstr>();
    std::memcpy(instr->inst.name, name, std::strlen(name));
    SFZone **tail = &instr->splits;
    for (SFSmpl *s : samples) {
      *tail = zone(s);
      ++s->useCount;
      tail = &(*tail)->next;
    }
    instr->next = bank_->instrs;
    bank_->instrs = instr;
    return instr;
  }
  static SFZone *zone(void *target) {
    auto *z = tarvo::newRecord<SFZone>();
    tarvo::zoneInit(z, target);
    return z;
  }

  TempDir dir_;
  TempDir tmp_;
  ScopedEnv tmpEnv_;
  std::string path_ = dir_.file("bank.sf2");
  SFBankHandle bank_ = nullptr;
  SFSmpl *a_ = nullptr;
  SFSmpl *b_ = nullptr;
  SFSmpl *fresh_ = nullptr;
  Bytes original_;
};

TEST(SavePipeline, SaveBindsTheBankToTheWrittenFile) {
  SavedBank s;
  SFBank *bank = s.bank();
  EXPECT_STREQ(bank->srcPath, s.path().c_str());
  // The bank's source was closed, so the save opened it itself and closes the new file again.
  EXPECT_EQ(bank->srcFile, -1);
  EXPECT_EQ(bank->dstFile, -1);
  EXPECT_EQ(s.a()->dataFile, nullptr);
  EXPECT_EQ(s.a()->bitSize, 24u);  // the file has sm24 now
  EXPECT_EQ(+s.b()->shdr.start, 146u);
  EXPECT_EQ(+s.b()->shdr.loopStart, 148u);
  // Only the fresh sample's file is still listed; the others are gone from the disk.
  ASSERT_NE(bank->tempFiles, nullptr);
  EXPECT_EQ(bank->tempFiles->next, nullptr);
  EXPECT_EQ(s.dir().entries(), s.expectedEntries());
  EXPECT_EQ(pointsOf(bank, s.a()), as24(signal(100, 1, 16), 16));
  EXPECT_EQ(pointsOf(bank, s.b()), as24(signal(33, 2, 24), 24));
  // The foreign chunks refer to their copies in the new file.
  const Bytes file = readFile(s.path());
  const SFChunkRef *info = bank->infoExtra;
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Bytes(file.begin() + info->offset, file.begin() + info->offset + 3),
            (Bytes{'a', 'b', 'c'}));
  const SFChunkRef *top = bank->riffExtra;
  EXPECT_EQ(Bytes(file.begin() + top->offset, file.begin() + top->offset + 5),
            (Bytes{'c', 'd', 'e', 'f', 'g'}));
  EXPECT_EQ(bank->riffSize + 8, file.size());
  EXPECT_EQ(bank->smplSize, (146u + 79u) * 2);
}

TEST(SavePipeline, OverTheSourceKeepsTheOldFileAsBackup) {
  SavedBank s;
  const std::uint64_t syncs = platform::fileOpCalls(FileOp::Sync);
  ASSERT_EQ(sfSave(s.bank(), s.path().c_str()), SF_OK);
  // The new file went to stable storage before it replaced the old one.
  EXPECT_EQ(platform::fileOpCalls(FileOp::Sync), syncs + 1);
  EXPECT_EQ(readFile(s.dir().file("bank.bak")), s.original());
  std::vector<std::string> entries = {"bank.bak", "bank.sf2"};
  EXPECT_EQ(s.dir().entries(), entries);  // no ~ank.tmp, and the fresh sample's file is gone
  EXPECT_EQ(s.bank()->tempFiles, nullptr);
  EXPECT_EQ(s.fresh()->dataFile, nullptr);
  EXPECT_EQ(s.bank()->srcFile, -1);
  // 2.01: sample data is 16-bit now.
  EXPECT_EQ(s.bank()->sm24Offset, 0u);
  EXPECT_EQ(s.fresh()->bitSize, 16u);
  EXPECT_EQ(pointsOf(s.bank(), s.fresh()), upperWords(s.freshPoints(), 24));
  EXPECT_EQ(pointsOf(s.bank(), s.b()), upperWords(signal(33, 2, 24), 24));
}

TEST(SavePipeline, OverTheSourceWithoutBackup) {
  SavedBank s;
  // An open source stays open on the new file.
  ASSERT_EQ(platform::fileOpenRead(s.path().c_str(), &s.bank()->srcFile), 0);
  ASSERT_EQ(sfSaveToOrg(s.bank(), s.path().c_str(), 0), SF_OK);
  EXPECT_EQ(s.dir().entries(), std::vector<std::string>{"bank.sf2"});
  EXPECT_NE(s.bank()->srcFile, -1);
  EXPECT_EQ(pointsOf(s.bank(), s.fresh()), upperWords(s.freshPoints(), 24));
}

TEST(SavePipeline, SavingTwiceKeepsForeignChunksAndPoints) {
  SavedBank s;
  const std::string second = s.dir().file("second.sf2");
  const std::string third = s.dir().file("third.sf2");
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), second.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
  EXPECT_EQ(s.fresh()->bitSize, 24u);
  EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
  ASSERT_EQ(sfSetINFO(s.bank(), 5, "Edited"), SF_OK);
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), third.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(s.fresh()->bitSize, 16u);
  EXPECT_EQ(pointsOf(s.bank(), s.fresh()), upperWords(s.freshPoints(), 24));
  const Bytes bytes = readFile(third);
  const RiffChunk riff = parseRiff(bytes);
  EXPECT_EQ(chunkData(bytes, riff.at("INFO/ISBJ")), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(chunkData(bytes, riff.at("sdta/xtra")), (Bytes{'d', 'e', 'f', 'g'}));
  EXPECT_EQ(chunkData(bytes, riff.at("pdta/pext")), (Bytes{'h', 'i'}));
  EXPECT_EQ(chunkData(bytes, riff.at("JUNK")), (Bytes{'c', 'd', 'e', 'f', 'g'}));
  for (const SFChunkRef *r :
       {s.bank()->infoExtra, s.bank()->sdtaExtra, s.bank()->pdtaExtra, s.bank()->riffExtra}) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tarvo::getU32LE(&bytes[r->offset - 8]), r->id);
    EXPECT_EQ(tarvo::getU32LE(&bytes[r->offset - 4]), r->size);
  }
  // A bank with one foreign chunk per list saves to the same bytes again.
  const std::string fourth = s.dir().file("fourth.sf2");
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), fourth.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(readFile(fourth), bytes);
}

TEST(SavePipeline, CopyLeavesTheBankAsItWasBound) {
  SavedBank s;
  const std::string copy = s.dir().file("copy.sf2");
  const std::size_t fds = openDescriptors();
  ASSERT_EQ(sfSaveToTempFile(s.bank(), copy.c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
  EXPECT_EQ(openDescriptors(), fds);
  EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
  EXPECT_NE(s.fresh()->dataFile, nullptr);
  EXPECT_NE(s.bank()->tempFiles, nullptr);
  EXPECT_TRUE(fileExists(s.dir().file("Fresh.dat")));
  EXPECT_EQ(readFile(s.path()), s.original());
  const Bytes bytes = readFile(copy);
  const RiffChunk riff = parseRiff(bytes);
  EXPECT_EQ(riff.at("sdta/smpl")->size, (146u + 79u + 66u) * 2);
  // A copy over the bank's own source is refused before anything changes.
  const std::string isft(reinterpret_cast<const char *>(s.bank()->info[tarvo::kInfoISFT].text));
  ASSERT_EQ(sfSetINFO(s.bank(), 8, "Other:Tool"), SF_OK);
  EXPECT_EQ(sfSaveToTempFile(s.bank(), s.path().c_str(), 1, SF_SAVE_VERSION_201), SF_ERR_FAILED);
  EXPECT_STREQ(reinterpret_cast<const char *>(s.bank()->info[tarvo::kInfoISFT].text), "Other:Tool");
  EXPECT_EQ(readFile(s.path()), s.original());
}

TEST(SavePipeline, Version200DeletesEveryModulator) {
  SavedBank s;
  const std::string out = s.dir().file("v200.sf2");
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), out.c_str(), 1, SF_SAVE_VERSION_200), SF_OK);
  EXPECT_EQ(s.bank()->presets->layers->ownMods.mods, nullptr);
  EXPECT_EQ(s.bank()->presets->layers->modCursor, nullptr);
  EXPECT_EQ(s.bank()->ifil.major, 2);
  EXPECT_EQ(s.bank()->ifil.minor, 0);
  const Bytes bytes = readFile(out);
  const RiffChunk riff = parseRiff(bytes);
  EXPECT_EQ(riff.at("pdta/pmod")->size, 10u);
  EXPECT_EQ(chunkData(bytes, riff.at("INFO/ifil")), (Bytes{2, 0, 0, 0}));
}

TEST(SavePipeline, UnknownVersionStampsAndFails) {
  SavedBank s;
  ASSERT_EQ(sfSetINFO(s.bank(), 8, "Tool"), SF_OK);
  const std::string out = s.dir().file("v300.sf2");
  EXPECT_EQ(sfSaveAsToOrg(s.bank(), out.c_str(), 1, 0x30000), SF_ERR_FAILED);
  EXPECT_STREQ(reinterpret_cast<const char *>(s.bank()->info[tarvo::kInfoISFT].text),
               "Tool:TARVO v1.36:");
  EXPECT_FALSE(fileExists(out));
  EXPECT_EQ(sfSaveAsToOrg(s.bank(), nullptr, 1, SF_SAVE_VERSION_201), SF_ERR_FAILED);
}

TEST(SavePipeline, ReadOnlyTargetIsOverwritten) {
  SavedBank s;
  const std::string out = s.dir().file("readonly.sf2");
  writeFile(out, {1, 2, 3});
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), out.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  EXPECT_EQ(parseRiff(readFile(out)).type, "sfbk");
}

#if !defined(_WIN32)  // users and directory modes
// Root may write into any directory, so a test run as root saves as an unprivileged user: the
// effective user changes for the scope, the saved one stays root to come back.
class UnprivilegedScope {
 public:
  UnprivilegedScope() : wasRoot_(::geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(kNobody), 0);
    }
  }
  ~UnprivilegedScope() {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  UnprivilegedScope(const UnprivilegedScope &) = delete;
  UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  bool wasRoot_;
};

TEST(SavePipeline, UnwritableDirectoryChangesNothing) {
  SavedBank s;
  ASSERT_EQ(::chmod(s.dir().path().c_str(), 0555), 0);
  const Bytes before = readFile(s.path());
  {
    UnprivilegedScope unprivileged;
    EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_CREATE);
    EXPECT_EQ(sfSaveAsToOrg(s.bank(), s.dir().file("new.sf2").c_str(), 1, SF_SAVE_VERSION_201),
              SF_ERR_CREATE);
  }
  ASSERT_EQ(::chmod(s.dir().path().c_str(), 0755), 0);
  EXPECT_EQ(readFile(s.path()), before);
  EXPECT_EQ(s.dir().entries(), s.expectedEntries());
  EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
}
#endif

TEST(SavePipeline, OutputThatCannotBeCreated) {
  SavedBank s;
  platform::fileFailAt(FileOp::Create, 1);
  EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_CREATE);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.path()), s.original());
  EXPECT_EQ(s.dir().entries(), s.expectedEntries());
  // A target in a directory that does not exist.
  EXPECT_EQ(sfSaveAsToOrg(s.bank(), s.dir().file("none/x.sf2").c_str(), 1, SF_SAVE_VERSION_201),
            SF_ERR_CREATE);
}

TEST(SavePipeline, SourcePathTooLongForTheSaveNames) {
  SavedBank s;
  // A 255-character path without '.': its temporary name would need 259 characters.
  std::string dir = s.dir().path();
  while (dir.size() + 1 + 200 < 255 - 10) {
    dir += "/" + std::string(40, 'd');
    std::filesystem::create_directory(dir);
  }
  const std::string longPath = dir + "/" + std::string(255 - dir.size() - 1, 'n');
  ASSERT_EQ(longPath.size(), 255u);
  ASSERT_EQ(sfSaveAsToOrg(s.bank(), longPath.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
  const Bytes before = readFile(longPath);
  EXPECT_EQ(sfSave(s.bank(), longPath.c_str()), SF_ERR_CREATE);
  EXPECT_EQ(readFile(longPath), before);
  EXPECT_STREQ(s.bank()->srcPath, longPath.c_str());
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 1u);
  // A path of 256 characters or more never names the source: it is written directly.
  const std::string longer = dir + "/" + std::string(256 - dir.size() - 1, 'm') + ".sf2";
  EXPECT_EQ(sfSaveAsToOrg(s.bank(), longer.c_str(), 1, SF_SAVE_VERSION_201), SF_OK);
}

TEST(SavePipeline, FinishingFailureGivesTheOldFileBack) {
  SavedBank s;
  // The backup is made as a second name of the old file (one rename puts it over an earlier
  // backup); the new file into place does not work: the old file never left its place.
  platform::fileFailAt(FileOp::Rename, 2);
  EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_SAVE_FINISH);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.path()), s.original());
  EXPECT_EQ(readFile(s.dir().file("bank.bak")), s.original());
  EXPECT_EQ(s.entriesBesideBackup(), s.expectedEntries());
  EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
  EXPECT_EQ(pointsOf(s.bank(), s.a()), as24(signal(100, 1, 16), 16));
  std::filesystem::remove(s.dir().file("bank.bak"));
  // Without a backup the new file replaces the old one in one rename; when that fails the old
  // file is still in place and cannot be said to be removed: 51.
  platform::fileFailAt(FileOp::Rename, 1);
  EXPECT_EQ(sfSaveToOrg(s.bank(), s.path().c_str(), 0), SF_ERR_SAVE_BACKUP);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.path()), s.original());
  EXPECT_EQ(s.dir().entries(), s.expectedEntries());
  // The old file cannot be given its backup name: 51.
  platform::fileFailAt(FileOp::Rename, 1);
  EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_SAVE_BACKUP);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.path()), s.original());
  EXPECT_EQ(s.dir().entries(), s.expectedEntries());
  ASSERT_EQ(sfSave(s.bank(), s.path().c_str()), SF_OK);
  EXPECT_EQ(readFile(s.dir().file("bank.bak")), s.original());
}

// Where the file system makes no second names, the old file is renamed to the backup and the
// new one into its place.
TEST(SavePipeline, BackupByRenameWhereNoLinksCanBeMade) {
  SavedBank s;
  platform::fileFailAt(FileOp::Link, 1);
  ASSERT_EQ(sfSave(s.bank(), s.path().c_str()), SF_OK);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.dir().file("bank.bak")), s.original());
  EXPECT_EQ(s.dir().entries(), (std::vector<std::string>{"bank.bak", "bank.sf2"}));
  // The new file into place does not work: the backup is put back.
  const Bytes saved = readFile(s.path());
  platform::fileFailAt(FileOp::Link, 1);
  platform::fileFailAt(FileOp::Rename, 2);
  EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_SAVE_FINISH);
  platform::fileFaultsClear();
  EXPECT_EQ(readFile(s.path()), saved);
  EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
}

TEST(SavePipeline, FinishingFailureWithoutWayBackKeepsBothCopies) {
  SavedBank s;
  // No second name can be made, the new file cannot be put in place, nor the old file back: the
  // old file stays as the backup, the temporary save file as the only complete new copy, and
  // the bank reads from the backup.
  platform::fileFailAt(FileOp::Link, 1);
  platform::fileFailRun(FileOp::Rename, 2, 2);
  EXPECT_EQ(sfSave(s.bank(), s.path().c_str()), SF_ERR_SAVE_FINISH);
  platform::fileFaultsClear();
  const std::vector<std::string> entries = {"Fresh.dat", "bank.bak", "~ank.tmp"};
  EXPECT_EQ(s.dir().entries(), entries);
  EXPECT_EQ(readFile(s.dir().file("bank.bak")), s.original());
  EXPECT_EQ(parseRiff(readFile(s.dir().file("~ank.tmp"))).type, "sfbk");
  EXPECT_STREQ(s.bank()->srcPath, s.dir().file("bank.bak").c_str());
  EXPECT_EQ(pointsOf(s.bank(), s.b()), as24(signal(33, 2, 24), 24));
  EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
  // Saving to the original path again works from there.
  ASSERT_EQ(sfSave(s.bank(), s.path().c_str()), SF_OK);
  EXPECT_EQ(pointsOf(s.bank(), s.b()), upperWords(signal(33, 2, 24), 24));
}

// One failing call of one file operation at a time, for every call a save over the source
// makes, until a run makes no failing call.
std::string opName(const ::testing::TestParamInfo<FileOp> &info) {
  static const char *const kNames[] = {"Open", "Create", "Close", "Seek",   "Tell",   "Length",
                                       "Read", "Write",  "Sync",  "Remove", "Rename", "Link"};
  return kNames[static_cast<int>(info.param)];
}

// The codes a failing call of each operation may give in a save over the source: the output
// (write, position) 4, the source or a data file (read, position) 2, opening 3, creating 5,
// reading the new file back 50, the renames 51 and 50.
std::set<SFErr> expectedCodes(FileOp op) {
  switch (op) {
    case FileOp::Create:
      return {SF_ERR_CREATE};
    case FileOp::Write:
      return {SF_ERR_WRITE};
    case FileOp::Seek:
      return {SF_ERR_READ, SF_ERR_WRITE, SF_ERR_SAVE_FINISH};
    case FileOp::Tell:
      return {SF_ERR_WRITE};
    case FileOp::Rename:
      return {SF_ERR_SAVE_BACKUP, SF_ERR_SAVE_FINISH};
    case FileOp::Sync:
      return {SF_ERR_WRITE};
    case FileOp::Open:
      return {SF_ERR_OPEN};
    case FileOp::Read:
      return {SF_ERR_READ, SF_ERR_SAVE_FINISH};
    case FileOp::Length:
      return {SF_ERR_READ};
    default:
      return {};
  }
}

class SaveFileFaults : public ::testing::TestWithParam<FileOp> {};

TEST_P(SaveFileFaults, LeaveTheSourceAndTheBankAsTheyWere) {
  const FileOp op = GetParam();
  std::optional<SavedBank> saved;
  std::size_t fds = 0;
  fileFaultLoop(
      op,
      [&] {
        saved.emplace();
        fds = openDescriptors();
      },
      [&] { return sfSaveAsToOrg(saved->bank(), saved->path().c_str(), 1, SF_SAVE_VERSION_204); },
      [&](bool hit, SFErr err) {
        SavedBank &s = *saved;
        SCOPED_TRACE("result " + std::to_string(err));
        EXPECT_LE(openDescriptors(), fds);
        const Bytes now = readFile(s.path());
        if (!hit || err == SF_OK) {
          // Success: only a file removal may have failed (it is retried when the bank is
          // released).
          EXPECT_TRUE(!hit || op == FileOp::Remove);
          EXPECT_EQ(s.fresh()->dataFile, nullptr);
          EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
          return;
        }
        EXPECT_TRUE(expectedCodes(op).count(err) == 1) << "unexpected code " << err;
        if (err == SF_ERR_OPEN && now != s.original()) {
          // The new file was in place and only opening it afterwards failed: the bank is bound
          // to it by its path.
          EXPECT_EQ(s.bank()->srcFile, -1);
          EXPECT_EQ(s.fresh()->dataFile, nullptr);
          EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
          return;
        }
        EXPECT_EQ(now, s.original());
        EXPECT_EQ(s.entriesBesideBackup(), s.expectedEntries());
        if (op != FileOp::Remove) {
          EXPECT_TRUE(s.tmp().entries().empty());
        }
        EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
        EXPECT_NE(s.fresh()->dataFile, nullptr);
        EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
        EXPECT_EQ(pointsOf(s.bank(), s.b()), as24(signal(33, 2, 24), 24));
        // The bank is still usable: the same save now succeeds.
        ASSERT_EQ(sfSaveAsToOrg(s.bank(), s.path().c_str(), 1, SF_SAVE_VERSION_204), SF_OK);
        EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
      });
}

INSTANTIATE_TEST_SUITE_P(Ops, SaveFileFaults,
                         ::testing::Values(FileOp::Create, FileOp::Write, FileOp::Seek,
                                           FileOp::Tell, FileOp::Rename, FileOp::Remove,
                                           FileOp::Sync, FileOp::Open, FileOp::Read,
                                           FileOp::Length),
                         opName);

// A save to another path that fails leaves no partial file there and the bank bound to its
// source.
class OtherPathFaults : public ::testing::TestWithParam<FileOp> {};

TEST_P(OtherPathFaults, LeaveNoPartialFile) {
  const FileOp op = GetParam();
  std::optional<SavedBank> saved;
  std::string out;
  fileFaultLoop(
      op,
      [&] {
        saved.emplace();
        out = saved->dir().file("other.sf2");
      },
      [&] { return sfSaveAsToOrg(saved->bank(), out.c_str(), 1, SF_SAVE_VERSION_204); },
      [&](bool hit, SFErr err) {
        SavedBank &s = *saved;
        SCOPED_TRACE("result " + std::to_string(err));
        if (!hit || err == SF_OK) {
          EXPECT_TRUE(!hit || op == FileOp::Remove);
          EXPECT_EQ(parseRiff(readFile(out)).type, "sfbk");
          EXPECT_STREQ(s.bank()->srcPath, out.c_str());
          return;
        }
        if (err == SF_ERR_OPEN && fileExists(out)) {
          // The new file was in place and only opening it afterwards failed: the bank is bound
          // to it by its path.
          EXPECT_EQ(parseRiff(readFile(out)).type, "sfbk");
          EXPECT_STREQ(s.bank()->srcPath, out.c_str());
          EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
          return;
        }
        EXPECT_FALSE(fileExists(out));
        EXPECT_TRUE(s.tmp().entries().empty() || op == FileOp::Remove);
        EXPECT_EQ(s.dir().entries(), s.expectedEntries()) << "no temporary save file is left";
        EXPECT_EQ(readFile(s.path()), s.original());
        EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
        EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
      });
}

INSTANTIATE_TEST_SUITE_P(Ops, OtherPathFaults,
                         ::testing::Values(FileOp::Create, FileOp::Write, FileOp::Seek,
                                           FileOp::Tell, FileOp::Remove, FileOp::Open, FileOp::Read,
                                           FileOp::Length, FileOp::Sync, FileOp::Rename),
                         opName);

// A save onto an existing file that is not the bank's source: whatever fails on the way (a
// full disk is a failing write), that file stays whole; the new file arrives complete or not
// at all.
class ExistingTargetFaults : public ::testing::TestWithParam<FileOp> {};

TEST_P(ExistingTargetFaults, LeaveTheExistingFileWhole) {
  const FileOp op = GetParam();
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's', ' ', 'f', 'i', 'l', 'e'};
  std::optional<SavedBank> saved;
  std::string out;
  fileFaultLoop(
      op,
      [&] {
        saved.emplace();
        out = saved->dir().file("other.sf2");
        writeFile(out, theirs);
      },
      [&] { return sfSaveAsToOrg(saved->bank(), out.c_str(), 1, SF_SAVE_VERSION_204); },
      [&](bool hit, SFErr err) {
        SavedBank &s = *saved;
        SCOPED_TRACE("result " + std::to_string(err));
        if (!hit) {
          EXPECT_EQ(err, SF_OK);
          EXPECT_EQ(parseRiff(readFile(out)).type, "sfbk");
          return;
        }
        if (err == SF_OK || (err == SF_ERR_OPEN && readFile(out) != theirs)) return;
        EXPECT_EQ(readFile(out), theirs);
        EXPECT_EQ(s.dir().entries(),
                  (std::vector<std::string>{"Fresh.dat", "bank.sf2", "other.sf2"}));
        EXPECT_STREQ(s.bank()->srcPath, s.path().c_str());
      });
}

INSTANTIATE_TEST_SUITE_P(Ops, ExistingTargetFaults,
                         ::testing::Values(FileOp::Create, FileOp::Write, FileOp::Seek,
                                           FileOp::Tell, FileOp::Sync, FileOp::Read,
                                           FileOp::Rename),
                         opName);

// The new file reaches stable storage before it takes a file's place or the save reports
// success: a failing sync fails the save, on every kind of target, and changes nothing.
TEST(SavePipeline, EverySaveSyncsTheNewFile) {
  SavedBank s;
  const std::string other = s.dir().file("other.sf2");
  writeFile(other, {'x'});
  for (const std::string &target : {s.path(), other, s.dir().file("new.sf2")}) {
    SCOPED_TRACE(target);
    const std::uint64_t before = platform::fileOpCalls(FileOp::Sync);
    platform::fileFailAt(FileOp::Sync, 1);
    EXPECT_EQ(sfSaveAsToOrg(s.bank(), target.c_str(), 0, SF_SAVE_VERSION_201), SF_ERR_WRITE);
    platform::fileFaultsClear();
    EXPECT_GT(platform::fileOpCalls(FileOp::Sync), before);
    EXPECT_EQ(readFile(s.path()), s.original());
    EXPECT_EQ(readFile(other), Bytes{'x'});
    EXPECT_FALSE(fileExists(s.dir().file("new.sf2")));
  }
}

#if !defined(_WIN32)  // permission bits
// A file that a save replaces keeps its permission bits, whether it is the bank's source or
// another file; a read-only file is replaced and stays read-only.
TEST(SavePipeline, ReplacedFileKeepsItsPermissions) {
  SavedBank s;
  const std::string other = s.dir().file("other.sf2");
  writeFile(other, {'x'});
  ASSERT_EQ(::chmod(s.path().c_str(), 0640), 0);
  ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
  ASSERT_EQ(sfSaveToOrg(s.bank(), s.path().c_str(), 0), SF_OK);
  ASSERT_EQ(sfSaveToTempFile(s.bank(), other.c_str(), 0, SF_SAVE_VERSION_201), SF_OK);
  struct stat st {};
  ASSERT_EQ(::stat(s.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(parseRiff(readFile(other)).type, "sfbk");
}
#endif

TEST(SavePipeline, HeapFaultsLeaveNothingBehind) {
  const std::size_t blocks = liveBlocks();
  for (std::uint64_t n = 1;; ++n) {
    bool hit = false;
    {
      SavedBank s;
      const std::uint64_t before = platform::heapAllocCalls();
      platform::heapFailAt(n);
      const SFErr err = sfSaveAsToOrg(s.bank(), s.path().c_str(), 0, SF_SAVE_VERSION_204);
      hit = platform::heapAllocCalls() - before >= n;
      platform::heapFailAt(0);
      if (hit) {
        EXPECT_EQ(err, SF_ERR_NOMEM) << n;
        EXPECT_EQ(readFile(s.path()), s.original()) << n;
        EXPECT_EQ(s.dir().entries(), s.expectedEntries()) << n;
        EXPECT_TRUE(s.tmp().entries().empty()) << n;
        EXPECT_EQ(pointsOf(s.bank(), s.fresh()), as24(s.freshPoints(), 24));
      } else {
        EXPECT_EQ(err, SF_OK);
      }
    }
    EXPECT_EQ(liveBlocks(), blocks) << n;
    if (!hit) break;
  }
}

}  // namespace
