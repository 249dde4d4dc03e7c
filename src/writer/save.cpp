// sfSave, sfSaveToOrg, sfSaveAsToOrg and sfSaveToTempFile: preparing a bank for saving, writing
// it directly to a new path or beside its own source file, replacing the source, and binding
// the bank to the written file.
#include <cstring>

#include "fileio/version_upgrade.h"
#include "model/bank.h"
#include "model/device_calls.h"
#include "model/info_items.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tarvo/writer.h"
#include "writer/chunk_stack.h"
#include "writer/hydra_writer.h"
#include "writer/rebind.h"
#include "writer/save_names.h"
#include "writer/software_stamp.h"

using namespace tarvo;

namespace {

void deleteAllModulators(SFBank *bank) {
  auto clear = [](SFZone *z) {
    modListFree(z->ownMods.mods);
    z->ownMods.mods = nullptr;
    z->modCursor = nullptr;
  };
  for (SFPreset *p = bank->presets; p != nullptr; p = p->next) {
    for (SFZone *z = p->layers; z != nullptr; z = z->next) clear(z);
  }
  for (SFInstr *i = bank->instrs; i != nullptr; i = i->next) {
    for (SFZone *z = i->splits; z != nullptr; z = z->next) clear(z);
  }
}

// The changes every save makes to the bank before writing; they stay whatever follows.
[[nodiscard]] SFErr prepare(SFBank *bank, std::uint32_t version) {
  // The bound device's sound-engine name becomes isng. A bank saved without a device (or with
  // one that names no engine) keeps its isng; only running out of memory stops the save.
  bool named = false;
  if (SFErr err = deviceStampSoundEngine(bank, &named); named && err != SF_OK) return err;
  if (SFErr err = stampSoftware(bank); err != SF_OK) return err;
  const auto major = static_cast<std::uint16_t>(version >> 16);
  const auto minor = static_cast<std::uint16_t>(version & 0xFFFF);
  const unsigned char ifil[4] = {
      static_cast<unsigned char>(major), static_cast<unsigned char>(major >> 8),
      static_cast<unsigned char>(minor), static_cast<unsigned char>(minor >> 8)};
  switch (version) {
    case SF_SAVE_VERSION_200:
      if (SFErr err = infoSetItem(bank, kItemIfil, ifil); err != SF_OK) return err;
      // Version 2.00 has no modulators.
      deleteAllModulators(bank);
      return SF_OK;
    case SF_SAVE_VERSION_201:
    case SF_SAVE_VERSION_204:
      // A 2.00 bank gets the modulator 2.01 expects first; a bank that cannot get it everywhere
      // is not written as 2.01.
      if (bank->ifil.minor == 0) {
        if (SFErr err = upgradeVersion(bank); err != SF_OK) return err;
      }
      return infoSetItem(bank, kItemIfil, ifil);
    default:
      return SF_ERR_FAILED;
  }
}

// The RIFF form, written to dstFile from its first byte to its last.
[[nodiscard]] SFErr writeForm(SFBank *bank) {
  bank->chunkDepth = 0;
  if (SFErr err = chunkOpen(bank, fourcc("RIFF"), fourcc("sfbk")); err != SF_OK) return err;
  if (SFErr err = writeInfoList(bank); err != SF_OK) return err;
  if (SFErr err = writeSdtaList(bank); err != SF_OK) return err;
  if (SFErr err = writePdtaList(bank); err != SF_OK) return err;
  if (SFErr err = copyForeignChunks(bank, bank->riffExtra); err != SF_OK) return err;
  return chunkClose(bank);
}

// Heap strings made before anything is written, so that the later steps that need them cannot
// run out of memory half way.
struct OwnedPath {
  char *path = nullptr;
  ~OwnedPath() {
    if (path != nullptr) memFree(path);
  }
  char *take() {
    char *p = path;
    path = nullptr;
    return p;
  }
};

// Every save writes a new file of its own beside the target (the temporary save file, created
// exclusively), syncs it, and puts it in place by renaming, then syncs the directory: whatever
// happens on the way (a failure, a full disk, the process killed), the target holds either its
// old content or the complete new file. A file that is replaced keeps its permission bits and,
// where the process may, its owner and group. A target that is a symbolic link is followed to
// the file it names: that file is written beside and replaced, the backup made beside it, and
// the link stays as it was. A file with several hard links is replaced under the one name the
// save was given (or the link led to): its other names keep the old content.
class Save {
 public:
  Save(SFBank *bank, const char *path, bool keepBackup, bool bind)
      : bank_(bank), path_(path), keepBackup_(keepBackup), bind_(bind) {}
  Save(const Save &) = delete;
  Save &operator=(const Save &) = delete;
  // The temporary save file is in place, removed or kept by now: its mark goes.
  ~Save() { platform::fileGuardRelease(&guard_); }

  [[nodiscard]] SFErr run(std::uint32_t version) {
    overSource_ = bank_->srcPath != nullptr && saveTargetIsSource(bank_->srcPath, path_);
    // A path too long for the names beside it is written directly (below) as it is named.
    if (strnlen(path_, kSaveNameSize) < kSaveNameSize) {
      if (platform::fileFinalTarget(path_, resolved_) != 0) return SF_ERR_CREATE;
      target_ = resolved_;
    }
    // A copy over the bank's own source would replace the file the bank reads its samples from
    // without re-binding the bank to it.
    if (overSource_ && !bind_) return SF_ERR_FAILED;
    if (!sourceUnchanged()) return SF_ERR_OPEN;
    if (SFErr err = prepare(bank_, version); err != SF_OK) return err;
    if (overSource_ &&
        (!tempSaveName(target_, 0, tempPath_) || !backupName(target_, backupPath_))) {
      return SF_ERR_CREATE;
    }
    // A path too long for the name of a save file beside it is written directly: only when no
    // file is there, created exclusively, so nothing that exists is ever truncated.
    direct_ = !overSource_ && !tempSaveName(target_, 0, tempPath_);
    if (direct_ && platform::fileExists(target_)) return SF_ERR_CREATE;
    if (bind_) {
      newPath_.path = heapStrDup(path_);
      if (newPath_.path == nullptr) return SF_ERR_NOMEM;
      if (overSource_ && keepBackup_) {
        backupCopy_.path = heapStrDup(backupPath_);
        if (backupCopy_.path == nullptr) return SF_ERR_NOMEM;
      }
    }
    if (bank_->srcPath != nullptr && bank_->srcFile == platform::kNoFile) {
      if (platform::fileOpenRead(bank_->srcPath, &bank_->srcFile) != 0) return SF_ERR_OPEN;
      openedSource_ = true;
    }
    SFErr err = writeOutput();
    if (err == SF_OK && bind_) err = readWrittenLayout(bank_, output(), &written_, &layout_);
    if (err != SF_OK) return failWriting(err);
    // No file is held open while files are renamed.
    (void)platform::fileClose(&written_);
    written_ = platform::kNoFile;
    if (overSource_) return replaceSource();
    if (!direct_ && platform::fileRenameReplace(tempPath_, target_) != 0) {
      (void)platform::fileRemove(tempPath_);
      closeSourceIfOpenedHere();
      return SF_ERR_SAVE_FINISH;
    }
    (void)platform::fileSyncDirectoryOf(target_);
    if (!bind_) {
      closeSourceIfOpenedHere();
      return SF_OK;
    }
    (void)platform::fileClose(&bank_->srcFile);
    return bindInPlace();
  }

 private:
  // Whether the source is still the file the bank was loaded from (the same file, size and
  // modification time): the samples are read from it, and a save over it replaces it. A source
  // that another program has replaced or edited is refused before anything changes: its bytes
  // are not the bank's points any more, and replacing it would lose the other program's file.
  // An open source is judged by its handle, which still reaches the loaded file when the path
  // has been taken over by another one (so a save elsewhere can still rescue the bank); a save
  // over the source also needs the path to name it.
  [[nodiscard]] bool sourceUnchanged() const {
    const platform::FileStamp &loaded = bank_->srcStamp;
    if (bank_->srcPath == nullptr || loaded.known == 0) return true;
    platform::FileStamp now{};
    const bool open = bank_->srcFile != platform::kNoFile;
    if (open ? platform::fileStampOf(bank_->srcFile, &now) != 0
             : platform::fileStampAt(bank_->srcPath, &now) != 0) {
      return !open;  // a source that is gone fails to open later with the same code
    }
    if (!platform::fileStampsEqual(now, loaded)) return false;
    return !overSource_ || targetIsLoadedSource();
  }

  [[nodiscard]] bool targetIsLoadedSource() const {
    platform::FileStamp target{};
    return platform::fileStampAt(target_, &target) == 0 &&
           platform::fileStampsEqual(target, bank_->srcStamp);
  }

  // Writing steps: the output file from creation to a complete, closed file on stable storage.
  [[nodiscard]] SFErr writeOutput() {
    if (overSource_) {
      // Read the samples through a fresh handle on the source while writing beside it.
      (void)platform::fileClose(&bank_->srcFile);
      if (platform::fileOpenRead(target_, &bank_->srcFile) != 0) return SF_ERR_OPEN;
    }
    if (direct_) {
      if (platform::fileCreateNew(target_, &bank_->dstFile, false) != 0) return SF_ERR_CREATE;
    } else if (SFErr err = createTempSaveFile(); err != SF_OK) {
      return err;
    }
    createdOutput_ = true;
    // The file is synced before it replaces anything: its write-back runs while it is written.
    platform::fileWriteBackEarly(bank_->dstFile);
    SFErr err = writeForm(bank_);
    // The file it replaces keeps its permissions (a read-only target stays read-only).
    if (err == SF_OK && !direct_ && platform::fileExists(target_) &&
        platform::fileCopyMode(bank_->dstFile, target_) != 0) {
      err = SF_ERR_CREATE;
    }
    // The new file must be on stable storage before it replaces anything.
    if (err == SF_OK && platform::fileSync(bank_->dstFile) != 0) err = SF_ERR_WRITE;
    if (platform::fileClose(&bank_->dstFile) != 0 && err == SF_OK) err = SF_ERR_WRITE;
    return err;
  }

  // Creates the temporary save file beside the target, exclusively: a name that is taken (a
  // file of the user's, or the save file of another process saving beside the same target) is
  // passed over for the next one of the pattern, unless it holds the leftover of a save that was
  // killed while writing, which gives its name back. The new file is marked as in use (a guard)
  // until the save ends, so that no other process takes it for such a leftover.
  [[nodiscard]] SFErr createTempSaveFile() {
    for (unsigned attempt = 0; attempt < kTempSaveAttempts; ++attempt) {
      if (!tempSaveName(target_, attempt, tempPath_)) return SF_ERR_CREATE;
      int created = platform::fileCreateNew(tempPath_, &bank_->dstFile, false);
      if (created == platform::kFileTaken && platform::fileRemoveLeftover(tempPath_)) {
        created = platform::fileCreateNew(tempPath_, &bank_->dstFile, false);
      }
      if (created == 0) {
        if (platform::fileGuardTake(tempPath_, &guard_) != platform::kFileTaken) return SF_OK;
        // Another process is removing the new file as a leftover: the name is passed over.
        (void)platform::fileClose(&bank_->dstFile);
        continue;
      }
      if (created != platform::kFileTaken) return SF_ERR_CREATE;
    }
    return SF_ERR_CREATE;
  }

  [[nodiscard]] SFErr failWriting(SFErr err) {
    if (written_ != platform::kNoFile) (void)platform::fileClose(&written_);
    if (bank_->dstFile != platform::kNoFile) {
      // A failed close keeps the handle: try once more so no descriptor is left behind.
      if (platform::fileClose(&bank_->dstFile) != 0) (void)platform::fileClose(&bank_->dstFile);
    }
    if (createdOutput_) (void)platform::fileRemove(output());
    closeSourceIfOpenedHere();
    return err;
  }

  // The file being written: the temporary save file, or the target itself when written directly.
  const char *output() const { return direct_ ? target_ : tempPath_; }

  void closeSourceIfOpenedHere() {
    if (openedSource_ && bank_->srcFile != platform::kNoFile) {
      (void)platform::fileClose(&bank_->srcFile);
    }
  }

  // The source is closed; its old state is given back when the new file cannot take its place.
  void reopenSource() {
    if (!openedSource_) (void)platform::fileOpenRead(bank_->srcPath, &bank_->srcFile);
  }

  // Gives up a save over the source whose new file is not in place: the old file is.
  [[nodiscard]] SFErr keepOldFile(SFErr err) {
    (void)platform::fileRemove(tempPath_);
    reopenSource();
    return err;
  }

  // The backup as a second name of the old file, made under a fresh name and renamed over an
  // earlier backup, so that the source never leaves its place: at every moment the target holds
  // the old file or the new one, and the backup its earlier content or the complete old file.
  // 0 when the backup is in place, 1 when the file system makes no links (the caller then moves
  // the old file), 2 on any other failure (the old file and an earlier backup stay as they were).
  int linkBackup() {
    char linkPath[kSaveNameSize];
    for (unsigned attempt = 1; attempt < kTempSaveAttempts; ++attempt) {
      if (!tempSaveName(target_, attempt, linkPath)) return 2;
      const int linked = platform::fileLink(target_, linkPath);
      if (linked == platform::kFileTaken) continue;
      if (linked != 0) return 1;
      if (platform::fileRenameReplace(linkPath, backupPath_) != 0) {
        (void)platform::fileRemove(linkPath);
        return 2;
      }
      return 0;
    }
    return 2;
  }

  // Puts the complete temporary save file in place of the source.
  [[nodiscard]] SFErr replaceSource() {
    (void)platform::fileClose(&bank_->srcFile);
    // Another program may have put its file there while this one was being written.
    if (!targetIsLoadedSource()) return keepOldFile(SF_ERR_OPEN);
    if (keepBackup_) {
      const int backup = linkBackup();
      if (backup == 2) return keepOldFile(SF_ERR_SAVE_BACKUP);
      if (backup == 1) return replaceByMoving();
    }
    if (platform::fileRenameReplace(tempPath_, target_) != 0) {
      // The rename replaces the old file in one step; when it fails the old file is normally
      // still there, and the bank with it (as when the old file cannot be removed: 51).
      if (platform::fileExists(target_)) {
        return keepOldFile(keepBackup_ ? SF_ERR_SAVE_FINISH : SF_ERR_SAVE_BACKUP);
      }
      // The old file is gone: the temporary save file is the only complete copy and is kept.
      memFree(bank_->srcPath);
      bank_->srcPath = nullptr;
      return SF_ERR_SAVE_FINISH;
    }
    (void)platform::fileSyncDirectoryOf(target_);
    return bindInPlace();
  }

  // The backup where the file system makes no second names: the old file is renamed to the
  // backup name and the new one into its place.
  [[nodiscard]] SFErr replaceByMoving() {
    if (platform::fileRenameReplace(target_, backupPath_) != 0) {
      return keepOldFile(SF_ERR_SAVE_BACKUP);
    }
    if (platform::fileRenameReplace(tempPath_, target_) != 0) {
      if (platform::fileRenameReplace(backupPath_, target_) == 0) {
        // The old file is back in place: the save failed as a whole.
        return keepOldFile(SF_ERR_SAVE_FINISH);
      }
      // The old file is the backup and the new one the temporary save file, which is kept.
      // The bank reads its samples from the backup now.
      memFree(bank_->srcPath);
      bank_->srcPath = backupCopy_.take();
      return SF_ERR_SAVE_FINISH;
    }
    (void)platform::fileSyncDirectoryOf(target_);
    return bindInPlace();
  }

  // The new file is in place. Its layout was read before the renames, so the bank is bound to it
  // even when it cannot be opened now (reads then open it by its path).
  [[nodiscard]] SFErr bindInPlace() {
    const SFErr err = platform::fileOpenRead(target_, &written_) == 0 ? SF_OK : SF_ERR_OPEN;
    bindToWritten(bank_, newPath_.take(), written_, layout_);
    written_ = platform::kNoFile;
    closeSourceIfOpenedHere();
    return err;
  }

  SFBank *bank_;
  const char *path_;  // as the caller names it: the bank is bound to this path
  // The file the save writes beside and replaces: path_, or the file that path_ leads to when it
  // is a symbolic link, so that a link stays a link and the file it names gets the new bank.
  const char *target_ = path_;
  char resolved_[kSaveNameSize] = {};
  bool keepBackup_;
  bool bind_;
  bool overSource_ = false;
  bool openedSource_ = false;
  bool createdOutput_ = false;
  bool direct_ = false;
  char tempPath_[kSaveNameSize] = {};
  char backupPath_[kSaveNameSize] = {};
  OwnedPath newPath_;
  OwnedPath backupCopy_;
  platform::FileHandle written_ = platform::kNoFile;
  platform::FileHandle guard_ = platform::kNoFile;  // marks the temporary save file as in use
  WrittenLayout layout_{};
};

}  // namespace

extern "C" SFErr sfSave(SFBankHandle bank, const char *path) { return sfSaveToOrg(bank, path, 1); }

extern "C" SFErr sfSaveToOrg(SFBankHandle bank, const char *path, std::uint32_t keepBackup) {
  return sfSaveAsToOrg(bank, path, keepBackup, SF_SAVE_VERSION_201);
}

extern "C" SFErr sfSaveAsToOrg(SFBankHandle bank, const char *path, std::uint32_t keepBackup,
                               std::uint32_t version) {
  if (path == nullptr) return SF_ERR_FAILED;
  return Save(bank, path, keepBackup != 0, true).run(version);
}

extern "C" SFErr sfSaveToTempFile(SFBankHandle bank, const char *path, std::uint32_t keepBackup,
                                  std::uint32_t version) {
  if (path == nullptr) return SF_ERR_FAILED;
  return Save(bank, path, keepBackup != 0, false).run(version);
}
